# The simulated NOR flash with the flash map over it (target lodestone_flash_sim), and its
# host-program side: the --flash option and the control channel's flash command (object
# library lodestone_flash_host, linked into the host program).
add_library(lodestone_flash_sim STATIC ${CMAKE_CURRENT_LIST_DIR}/flash_sim.cpp)
target_link_libraries(lodestone_flash_sim PUBLIC lodestone_rtos)

add_library(lodestone_flash_host OBJECT ${CMAKE_CURRENT_LIST_DIR}/flash_host.cpp)
target_link_libraries(lodestone_flash_host PUBLIC lodestone_flash_sim lodestone_fat)
target_link_libraries(lodestone PRIVATE lodestone_flash_host lodestone_flash_sim)
