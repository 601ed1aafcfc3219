/* The board's memory as the image sees it under the emulator: the program in the first code
   memory (the board's flash budget), the main RAM bank (320 KiB: data, bss, the C allocator's
   arena and the main stack at its top) and the second bank (96 KiB, the port heap's pool), and
   the drive's storage. */
MEMORY
{
  FLASH (rx)  : ORIGIN = 0x10000000, LENGTH = 2048K
  RAM   (rwx) : ORIGIN = 0x38000000, LENGTH = 320K
  RAM2  (rwx) : ORIGIN = 0x38200000, LENGTH = 96K
  /* Not the board's RAM: the emulated machine's memory standing in for the external flash
     chip that holds the drive. */
  DRIVE (rw)  : ORIGIN = 0x38300000, LENGTH = 1024K
}

/* The main thread's stack. */
__stack_size = 24288;

ENTRY(m33_reset)

SECTIONS
{
  .vectors : { KEEP(*(.vectors)) } > FLASH
  .text : {
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.ARM.extab* .gnu.linkonce.armextab.*)
    . = ALIGN(4);
    KEEP(*(.init)) KEEP(*(.fini))
  } > FLASH
  .ARM.exidx : {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > FLASH
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array))
    __init_array_end = .;
  } > FLASH
  __data_load = LOADADDR(.data);
  .data : ALIGN(8) {
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(8);
    __data_end = .;
  } > RAM AT > FLASH
  /* The port heap's pool (its array is the only thing placed here). */
  .ram2 (NOLOAD) : ALIGN(16) { *(.bss.*ram_bank1*) } > RAM2
  .bss (NOLOAD) : ALIGN(8) {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(8);
    __bss_end = .;
  } > RAM
  /* The C allocator grows from here up to the stack. */
  __heap_start = ALIGN(__bss_end, 16);
  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
  __stack_limit = __stack_top - __stack_size;
  __heap_end = __stack_limit;
  __flash_end = ORIGIN(FLASH) + LENGTH(FLASH);
  __drive_start = ORIGIN(DRIVE);
  __drive_end = ORIGIN(DRIVE) + LENGTH(DRIVE);
  ASSERT(__heap_end - __heap_start >= 64K, "static RAM leaves less than the heap and stacks need")
}
