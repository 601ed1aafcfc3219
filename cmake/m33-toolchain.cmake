# Cross build for the board itself: a Cortex-M33 with the single-precision FPU, bare metal,
# newlib as the C library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# Try-compiles cannot link without the board's start-up code and linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(LODESTONE_BOARD m33 CACHE STRING "Board the tree is built for")
# Module libraries are linked whole (their tables reference them weakly).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
# Libraries that reference each other are searched again until no reference is left.
set(CMAKE_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
set(CMAKE_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
# newlib's small variants of the C and C++ libraries, after everything else on the link line.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group -lstdc++_nano -lsupc++_nano -lc_nano -lm -lgcc -Wl,--end-group")
