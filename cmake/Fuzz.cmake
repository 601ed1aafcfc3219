# lodestone_add_fuzz_target(NAME SOURCES src... LIBS lib... CORPUS dir [RUNS n])
# Builds a fuzz target against the libFuzzer entry point, linked with our stand-alone
# driver, and registers a bounded ctest run over the corpus plus mutations. Deep fuzzing:
# build the same sources with clang++ -m32 -fsanitize=fuzzer,address.
function(lodestone_add_fuzz_target name)
  cmake_parse_arguments(FZ "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT FZ_RUNS)
    set(FZ_RUNS 20000)
  endif()
  add_executable(${name} ${FZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FZ_LIBS} lodestone_fuzz_driver)
  add_test(NAME ${name} COMMAND ${name} -runs=${FZ_RUNS} ${FZ_CORPUS})
endfunction()
