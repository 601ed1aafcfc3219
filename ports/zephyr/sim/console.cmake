# The board's console device and status LED pin, the host side of the console (terminal,
# pseudo-terminal or pipes), and the full firmware in the host program: the supervisor, the
# drive and the built-in modules (object library lodestone_console, linked into lodestone).
add_library(lodestone_console OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/console_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/supervisor_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../supervisor/serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../supervisor/status_led_pin.cpp)
add_dependencies(lodestone_console ketch_qstr_generated)
target_link_libraries(lodestone_console PUBLIC lodestone_rtos)

if(TARGET lodestone_supervisor)
  # Object libraries reach the program only when linked to it directly.
  target_link_libraries(lodestone PRIVATE lodestone_console lodestone_filesystem ketch_vfs_reader
    ketch_all_modules lodestone_board_modules)
endif()
