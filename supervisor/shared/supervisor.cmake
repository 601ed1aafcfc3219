# The supervisor: boot, the run cycle, safe mode, the console, the status bar and LED, the
# settings file, and program execution with the prompts (shared/runtime, shared/readline).
# Object library lodestone_supervisor: its lodestone_main replaces the host program's
# stand-in. The scanner of the settings file is also a small library of its own for tests; the
# lookups on the drive (lodestone_settings) serve the supervisor and the os and supervisor
# modules, and find the drive in lodestone_filesystem, which programs link themselves.
add_library(lodestone_settings_scan STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_scan.cpp)
add_dependencies(lodestone_settings_scan ketch_qstr_generated)
target_link_libraries(lodestone_settings_scan PUBLIC ketch_core)

add_library(lodestone_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
add_dependencies(lodestone_settings ketch_qstr_generated)
target_link_libraries(lodestone_settings PUBLIC lodestone_settings_scan ketch_vfs ketch_core)

add_library(lodestone_supervisor OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/boot_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boot_py.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hardware_defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lodestone_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/next_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_cycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_mode_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_mode_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_leds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_stdio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vm_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait_loop.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/interrupt_char.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/pyexec.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/pyexec_friendly.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/pyexec_raw.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/repl_autocomplete.cpp
  ${CMAKE_SOURCE_DIR}/shared/runtime/repl_continue.cpp
  ${CMAKE_SOURCE_DIR}/shared/readline/input_line.cpp
  ${CMAKE_SOURCE_DIR}/shared/readline/readline.cpp)
add_dependencies(lodestone_supervisor ketch_qstr_generated)
target_compile_options(lodestone_supervisor PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wclobbered>)
target_link_libraries(lodestone_supervisor PUBLIC lodestone_settings ketch_stream_methods ketch_vfs ketch_vm ketch_front ketch_core
  lodestone_port_heap lodestone_pins_port lodestone_rtos)
