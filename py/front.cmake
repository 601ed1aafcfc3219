# The bytecode format (opcode table, operand/prelude/line-table encodings, raw-code records;
# target ketch_bytecode, shared with the interpreter) and the front end that produces it:
# lexer, parser, compiler and emitter (target ketch_front).
add_library(ketch_bytecode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bcformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emitglue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showbc.cpp)
target_link_libraries(ketch_bytecode PUBLIC ketch_core)

add_library(ketch_front STATIC
  ${CMAKE_CURRENT_LIST_DIR}/compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_expr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_stmt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_try_star.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_verify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emitbc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moderrno.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objcomplex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsedump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsenum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scope.cpp)
# Constant folding runs the runtime operations; the compiled module is a module object; the
# verifier may check what is compiled.
target_link_libraries(ketch_front PUBLIC ketch_bcverify ketch_bytecode ketch_module ketch_vm ketch_core)

# The character names of \N{...} escapes. The table is too big for the board's flash, so only
# the executables that link this library (the host tools) know the names; without it such an
# escape is a SyntaxError that says so.
add_custom_command(
  OUTPUT ${KETCH_GENHDR_DIR}/unicode_names.generated.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_unicode_names.py
          --out ${KETCH_GENHDR_DIR}/unicode_names.generated.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_unicode_names.py
  COMMENT "Generating the Unicode character-name table"
  VERBATIM)
add_library(ketch_unicode_names OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/unicode_names.cpp
  ${KETCH_GENHDR_DIR}/unicode_names.generated.cpp)
target_link_libraries(ketch_unicode_names PUBLIC ketch_core)
