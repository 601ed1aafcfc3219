# The port layer (object library lodestone_port): port hooks, the nesting interrupt mask, the time
# module's clocks and the simulated board's inputs. The host program (target lodestone, at the
# top of the build tree) boots the simulated board: its harness (lodestone_sim: options, resets,
# control channel, event log, pins and bus logs), the
# operating-system substitute, and the supervisor's entry (a stand-in until the run cycle
# exists: lodestone_main_stub).
add_library(lodestone_port OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/supervisor/port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/supervisor/free_obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/supervisor/interrupt_pending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/microcontroller/interrupt_mask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common-hal/time/time_clocks.cpp)
add_dependencies(lodestone_port ketch_qstr_generated)
target_link_libraries(lodestone_port PUBLIC lodestone_pins_port)

add_library(lodestone_sim OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/sim/board_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/board_leds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/board_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/bus_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/bus_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/bus_vcd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/control_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/event_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/hex_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/host_pty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/i2c_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pin_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pin_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pin_levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pin_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pin_vcd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/spi_log.cpp)

add_library(lodestone_main_stub OBJECT ${CMAKE_CURRENT_LIST_DIR}/lodestone_main_stub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_stub.cpp)
add_dependencies(lodestone_main_stub ketch_qstr_generated)

# The supervisor's entry: the run cycle once it exists, the stand-in until then.
if(TARGET lodestone_supervisor)
  set(LODESTONE_SUPERVISOR_ENTRY lodestone_supervisor)
else()
  set(LODESTONE_SUPERVISOR_ENTRY lodestone_main_stub)
endif()

add_executable(lodestone ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(lodestone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LODESTONE_TOOL_DIR})
# The layers are object libraries, so that every object is in the program (registries live in
# linker sections) and the core's calls into the port resolve whatever the link order.
target_link_libraries(lodestone PRIVATE ${LODESTONE_SUPERVISOR_ENTRY} lodestone_sim lodestone_port
  lodestone_background ketch_core lodestone_rtos)
