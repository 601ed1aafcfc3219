# The execution engine: the bytecode interpreter, function objects and argument binding,
# generators, the runtime operations and argument checking (target ketch_vm).
add_library(ketch_vm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/argcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intrinsic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objasyncgen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objboundmeth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objclosure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfun_attr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfun_builtin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfun_builtin_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objgenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objslice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_attr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_iter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smallint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vm.cpp)
target_link_libraries(ketch_vm PUBLIC ketch_front ketch_module ketch_bytecode ketch_core)
# Values the interpreter keeps across its catch point must not live in clobbered registers.
target_compile_options(ketch_vm PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wclobbered>)
