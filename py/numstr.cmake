# Numbers and strings: int over the arbitrary-precision integers, float, the complex
# arithmetic, str and bytes with their methods and formatting, and the UTF-8 helpers
# (target ketch_numstr). The core's generic object operations reach these types, and their
# methods use the runtime, so the libraries link each other.
add_library(ketch_numstr STATIC
  ${CMAKE_CURRENT_LIST_DIR}/objcomplex_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfloat_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objint_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_construct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_case.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_pad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objstr_translate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode.cpp)
add_dependencies(ketch_numstr ketch_qstr_generated)
if(TARGET ketch_messages)
  add_dependencies(ketch_numstr ketch_messages)
endif()
target_link_libraries(ketch_numstr PUBLIC ketch_core ketch_vm ketch_leaf)
target_link_libraries(ketch_core PUBLIC ketch_numstr)

# The in-memory streams (for the io module) build on the generic stream methods.
add_library(ketch_stringio STATIC ${CMAKE_CURRENT_LIST_DIR}/objstringio.cpp)
add_dependencies(ketch_stringio ketch_qstr_generated)
target_link_libraries(ketch_stringio PUBLIC ketch_stream_methods ketch_numstr)
