# The Ketch core: object model, interned strings, heap, maps, exceptions, printing
# (target ketch_core), and the interned-string pools generated from the sources.

set(KETCH_GENHDR_DIR ${CMAKE_BINARY_DIR}/genhdr)
file(GLOB_RECURSE ketch_qstr_scan_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/py/*.cpp ${CMAKE_SOURCE_DIR}/py/*.h
     ${CMAKE_SOURCE_DIR}/extmod/*.cpp ${CMAKE_SOURCE_DIR}/extmod/*.h
     ${CMAKE_SOURCE_DIR}/shared/*.cpp ${CMAKE_SOURCE_DIR}/shared/*.h
     ${CMAKE_SOURCE_DIR}/shared-bindings/*.cpp ${CMAKE_SOURCE_DIR}/shared-bindings/*.h
     ${CMAKE_SOURCE_DIR}/shared-module/*.cpp ${CMAKE_SOURCE_DIR}/shared-module/*.h
     ${CMAKE_SOURCE_DIR}/supervisor/*.cpp ${CMAKE_SOURCE_DIR}/supervisor/*.h
     ${CMAKE_SOURCE_DIR}/ports/*.cpp ${CMAKE_SOURCE_DIR}/ports/*.h)
file(GLOB_RECURSE ketch_qstr_text_files CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/py/qstrdefs*.txt ${CMAKE_SOURCE_DIR}/extmod/qstrdefs*.txt
     ${CMAKE_SOURCE_DIR}/shared-bindings/qstrdefs*.txt ${CMAKE_SOURCE_DIR}/shared-module/qstrdefs*.txt
     ${CMAKE_SOURCE_DIR}/supervisor/qstrdefs*.txt ${CMAKE_SOURCE_DIR}/ports/qstrdefs*.txt)
set(ketch_qstr_sources_list ${KETCH_GENHDR_DIR}/qstr_sources.txt)
string(REPLACE ";" "\n" ketch_qstr_sources_text "${ketch_qstr_scan_sources}")
file(CONFIGURE OUTPUT ${ketch_qstr_sources_list} CONTENT "${ketch_qstr_sources_text}\n")

add_custom_command(
  OUTPUT ${KETCH_GENHDR_DIR}/qstrdefs.generated.h ${KETCH_GENHDR_DIR}/qstrdefs.generated.cpp
         ${KETCH_GENHDR_DIR}/qstrs.json
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_qstrs.py --out-dir ${KETCH_GENHDR_DIR}
          --sources-file ${ketch_qstr_sources_list} --texts ${ketch_qstr_text_files}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_qstrs.py ${ketch_qstr_scan_sources} ${ketch_qstr_text_files}
          ${ketch_qstr_sources_list}
  COMMENT "Generating the built-in interned strings"
  VERBATIM)
add_custom_target(ketch_qstr_generated DEPENDS ${KETCH_GENHDR_DIR}/qstrdefs.generated.h
                  ${KETCH_GENHDR_DIR}/qstrs.json)

add_library(ketch_core STATIC
  ${KETCH_GENHDR_DIR}/qstrdefs.generated.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finaliser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/malloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modtraceback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nlr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objbool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objexcept.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objexcept_attr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addedattrs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objexcept_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objexcept_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objnone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtraceback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objsingleton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pystack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reprguard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stackctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vstr.cpp
  ${CMAKE_SOURCE_DIR}/supervisor/shared/safe_mode.cpp)
add_dependencies(ketch_core ketch_qstr_generated)
target_compile_options(ketch_core PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wclobbered>)
target_link_libraries(ketch_core PUBLIC lodestone_port_heap)
if(LODESTONE_BOARD STREQUAL "m33")
  target_sources(ketch_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/nlr_thumb.S)
endif()
# The container constructors and the type record the core uses (py/containers.cmake).
target_link_libraries(ketch_core PUBLIC ketch_containers)
