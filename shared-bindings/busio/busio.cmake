# The busio module (target lodestone_mod_busio, a board module): the bindings here, the engines
# on the operating system's drivers in the port (common-hal/busio) and the board's bus
# functions, which replace the board module's placeholders.
add_library(lodestone_mod_busio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buffer_slice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bus_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/I2C.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SPI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UART.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UART_stream.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/common-hal/busio/I2C.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/common-hal/busio/SPI.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/common-hal/busio/UART.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/board/board_buses.cpp)
add_dependencies(lodestone_mod_busio ketch_qstr_generated)
target_link_libraries(lodestone_mod_busio PUBLIC lodestone_pins_port lodestone_bindings_util lodestone_rtos ketch_core)
lodestone_add_board_module_library(lodestone_mod_busio)
