# The bare-metal image for the board (target lodestone-m33.elf): start-up code and linker
# script, the console UART and the tick, the port hooks and heap, the drive, and the raw-prompt
# runner over the core and the portable modules.
# The shared libraries below the modules that need nothing of the host.
include(${CMAKE_SOURCE_DIR}/lib/fat/fat.cmake)
include(${CMAKE_SOURCE_DIR}/lib/tlsf/tlsf.cmake)
include(${CMAKE_SOURCE_DIR}/shared/timeutils/timeutils.cmake)
# The operating-system services the modules call, bare metal (one thread, interrupt handlers).
add_library(lodestone_rtos STATIC ${CMAKE_CURRENT_LIST_DIR}/os_services.cpp)
target_link_libraries(lodestone_rtos PUBLIC lodestone_m33_board)

# The drive: the supervisor's drive set-up and block device over this board's flash layer.
add_library(lodestone_internal_flash STATIC ${CMAKE_CURRENT_LIST_DIR}/drive.cpp)
target_link_libraries(lodestone_internal_flash PUBLIC lodestone_m33_board)
include(${CMAKE_SOURCE_DIR}/supervisor/shared/filesystem.cmake)

# The port heap: the board's, TLSF over the second bank with the C allocator as the fallback.
# The core reaches the rest of the port through it.
add_library(lodestone_libc_heap INTERFACE)
target_link_libraries(lodestone_libc_heap INTERFACE lodestone_m33_board)
include(${CMAKE_SOURCE_DIR}/ports/zephyr/supervisor/port_heap.cmake)
add_library(lodestone_m33_board STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port.cpp)
add_dependencies(lodestone_m33_board ketch_qstr_generated)
# The start-up code is ours; the libraries are newlib's small variants (the toolchain file).
set(m33_link_options -T${CMAKE_CURRENT_LIST_DIR}/board.ld -nostartfiles -nodefaultlibs -Wl,--gc-sections)
add_executable(lodestone-m33.elf
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_SOURCE_DIR}/supervisor/shared/sys_stdio.cpp
  ${CMAKE_SOURCE_DIR}/supervisor/shared/background_callback_single.cpp)
add_dependencies(lodestone-m33.elf ketch_qstr_generated)
target_link_libraries(lodestone-m33.elf PRIVATE lodestone_m33_board lodestone_filesystem ketch_vfs_reader ketch_vfs ketch_vm ketch_front ketch_core ketch_all_modules)
target_link_options(lodestone-m33.elf PRIVATE ${m33_link_options} -Wl,-Map=${CMAKE_BINARY_DIR}/lodestone-m33.map)
set_target_properties(lodestone-m33.elf PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/board.ld
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The non-local return checked on the processor itself: a raise through native frames keeps the
# registers the catching frame relies on (run by tools/m33/check.sh under the emulator).
add_executable(lodestone-m33-nlr-check.elf ${CMAKE_CURRENT_LIST_DIR}/nlr_check.cpp)
target_link_libraries(lodestone-m33-nlr-check.elf PRIVATE lodestone_m33_board ketch_core)
target_link_options(lodestone-m33-nlr-check.elf PRIVATE ${m33_link_options})
set_target_properties(lodestone-m33-nlr-check.elf PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/board.ld
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
