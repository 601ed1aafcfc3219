# The wiring file and its parts (object library lodestone_wiring, linked into the host
# program): the reader over yaml-cpp, one file per kind of part (and the helpers the bus parts
# share), and the bus commands that name the parts. The host program is
# 32-bit, so it links the i386 yaml-cpp (Debian's libyaml-cpp-dev:i386).
find_library(LODESTONE_YAML_CPP yaml-cpp PATHS /usr/lib/i386-linux-gnu NO_DEFAULT_PATH)
if(NOT LODESTONE_YAML_CPP)
  message(FATAL_ERROR "the wiring file needs the 32-bit yaml-cpp: dpkg --add-architecture i386; "
                      "apt-get update; apt-get install libyaml-cpp-dev:i386")
endif()
file(GLOB lodestone_part_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/parts/*.cpp)
add_library(lodestone_wiring OBJECT ${CMAKE_CURRENT_LIST_DIR}/wiring.cpp ${CMAKE_CURRENT_LIST_DIR}/bus_commands.cpp
  ${lodestone_part_sources})
target_link_libraries(lodestone_wiring PUBLIC ${LODESTONE_YAML_CPP} lodestone_rtos)
target_link_libraries(lodestone PRIVATE lodestone_wiring)
