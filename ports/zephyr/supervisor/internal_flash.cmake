# The flash layer under the drive: blocks over the flash area with the RAM write cache and the
# journalled page copy (target lodestone_internal_flash).
add_library(lodestone_internal_flash STATIC
  ${CMAKE_CURRENT_LIST_DIR}/internal_flash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_journal.cpp)
add_dependencies(lodestone_internal_flash ketch_qstr_generated)
# ketch_inflate for its CRC-32 (the journal's check), lodestone_fat to read the volume's size.
target_link_libraries(lodestone_internal_flash PUBLIC lodestone_flash_sim lodestone_port_heap lodestone_rtos ketch_inflate
  lodestone_fat)
