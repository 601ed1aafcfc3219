# The bytecode format (opcode table, operand/prelude/line-table encodings, raw-code records;
# target ketch_bytecode, shared with the interpreter) and the front end that produces it:
# lexer, parser, compiler and emitter (target ketch_front).
add_library(ketch_bytecode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bcformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emitglue.cpp)
target_link_libraries(ketch_bytecode PUBLIC ketch_core)
