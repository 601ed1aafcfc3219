# The processor's and the board's pins on this port (target lodestone_pins_port): the pin
# objects, the board module's table, the processor's properties and reset, and DigitalInOut
# on the operating system's GPIO driver. The supervisor's status LED and boot button use it.
add_library(lodestone_pins_port STATIC
  ${CMAKE_CURRENT_LIST_DIR}/board/board_buses_missing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board/pins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/digitalio/DigitalInOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/microcontroller/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/microcontroller/Pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/microcontroller/Processor.cpp)
add_dependencies(lodestone_pins_port ketch_qstr_generated)
# The pins' type is the microcontroller module's (lodestone_mcu_pin).
target_link_libraries(lodestone_pins_port PUBLIC lodestone_mcu_pin lodestone_rtos ketch_core)
