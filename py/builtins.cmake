# The builtins namespace: the built-in functions and iterator classes, import, compile, eval and
# exec, input and help (target ketch_builtins; name lookup reaches its table, so every program
# has it). The core system modules builtins, sys (and usys), gc, ketch, io, traceback,
# __future__ and __main__ (target ketch_system_modules, linked whole into every program with the
# other portable modules). sys needs the console streams: a program supplies kt_sys_stdin_obj,
# kt_sys_stdout_obj and kt_sys_stderr_obj (supervisor/shared/sys_stdio.cpp).
add_library(ketch_builtins STATIC
  ${CMAKE_CURRENT_LIST_DIR}/builtin_attr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frozen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_iteration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_iterators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtin_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins_table.cpp)
add_dependencies(ketch_builtins ketch_qstr_generated)
target_compile_options(ketch_builtins PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wclobbered>)
# Import loads precompiled modules with the .kty loader.
target_link_libraries(ketch_builtins PUBLIC ketch_persistentcode ketch_stream_methods ketch_containers ketch_numstr
  ketch_module ketch_front ketch_vm ketch_core)

add_library(ketch_system_modules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modbuiltins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modfuture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modgc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modketch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modsys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modsys_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modtraceback_module.cpp)
add_dependencies(ketch_system_modules ketch_qstr_generated)
target_link_libraries(ketch_system_modules PUBLIC ketch_builtins ketch_stringio ketch_module ketch_core)
ketch_add_module_library(ketch_system_modules)
