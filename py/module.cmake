# Module objects and the built-in module tables, generated from the KT_REGISTER_* lines of the
# same sources the interned strings are collected from (target ketch_module).
add_custom_command(
  OUTPUT ${KETCH_GENHDR_DIR}/moduledefs.generated.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_moduledefs.py
          --sources-file ${ketch_qstr_sources_list} --out ${KETCH_GENHDR_DIR}/moduledefs.generated.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_moduledefs.py ${ketch_qstr_scan_sources} ${ketch_qstr_sources_list}
  COMMENT "Generating the built-in module tables"
  VERBATIM)

add_library(ketch_module STATIC
  ${CMAKE_CURRENT_LIST_DIR}/objmodule.cpp
  ${KETCH_GENHDR_DIR}/moduledefs.generated.cpp)
# The builtins table and module type refer to each other.
target_link_libraries(ketch_module PUBLIC ketch_builtins ketch_vm ketch_core)
