# Every piece of an area describes its own targets in a *.cmake fragment next to its sources
# (in the area or up to three levels down); an area's CMakeLists.txt reads them, in name order,
# into its own scope so that fragments can share variables.
macro(lodestone_include_fragments)
  file(GLOB area_fragments CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake
       ${CMAKE_CURRENT_SOURCE_DIR}/*/*/*.cmake)
  list(SORT area_fragments)
  foreach(fragment ${area_fragments})
    include(${fragment})
  endforeach()
endmacro()
