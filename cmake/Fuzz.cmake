# Fuzzing: our own driver (tests/fuzz_driver) runs targets written against the libFuzzer entry
# point. With LODESTONE_FUZZ_COVERAGE the whole tree after this point is instrumented (clang's
# trace-pc-guard, GCC's trace-pc; with LODESTONE_FUZZ_COMPARISONS also trace-cmp, for the
# constants the code compares with), and the driver keeps the inputs that reach new edges.
#
# lodestone_add_fuzz_target(NAME SOURCES src... LIBS lib... CORPUS dir... [DICT file]
#                           [RUNS n] [SECONDS s] [MAX_LEN n])
# builds a fuzz target and registers a test: it replays the corpus (seeds and saved failures),
# then mutates for SECONDS (default LODESTONE_FUZZ_SECONDS) when the build is instrumented, or
# RUNS blind mutations (default 20000) when it is not. tools/fuzz.py runs the same targets for
# as long as wanted.
option(LODESTONE_FUZZ_COVERAGE "Instrument the tree for coverage-guided fuzzing" OFF)
option(LODESTONE_FUZZ_COMPARISONS "With coverage, also trace comparisons (slower, finds magic values)" OFF)
set(LODESTONE_FUZZ_SECONDS 3 CACHE STRING "Seconds each fuzz target mutates in an instrumented test run")

# The driver and the coverage callbacks are defined before the instrumentation flags: they must
# not count their own edges.
set(lodestone_fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz_driver)
add_library(lodestone_fuzz_coverage STATIC ${lodestone_fuzz_dir}/coverage.cpp)
add_library(lodestone_fuzz_driver STATIC ${lodestone_fuzz_dir}/fuzz_driver.cpp ${lodestone_fuzz_dir}/mutator.cpp)
target_link_libraries(lodestone_fuzz_driver PUBLIC lodestone_fuzz_coverage)
target_compile_options(lodestone_fuzz_coverage PRIVATE -fno-sanitize=all)
target_compile_definitions(lodestone_fuzz_coverage PRIVATE LODESTONE_FUZZ_COVERAGE=$<BOOL:${LODESTONE_FUZZ_COVERAGE}>)

if(LODESTONE_FUZZ_COVERAGE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(lodestone_coverage_kinds trace-pc-guard)
  else()
    set(lodestone_coverage_kinds trace-pc)
  endif()
  if(LODESTONE_FUZZ_COMPARISONS)
    string(APPEND lodestone_coverage_kinds ",trace-cmp")
  endif()
  add_compile_options(-fsanitize-coverage=${lodestone_coverage_kinds})
  # Every program then calls the callbacks, fuzz target or not.
  link_libraries(lodestone_fuzz_coverage)
endif()

set(LODESTONE_FUZZ_ARTIFACTS ${CMAKE_BINARY_DIR}/fuzz-artifacts)
file(MAKE_DIRECTORY ${LODESTONE_FUZZ_ARTIFACTS})

function(lodestone_add_fuzz_target name)
  cmake_parse_arguments(FZ "" "DICT;RUNS;SECONDS;MAX_LEN" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT FZ_RUNS)
    set(FZ_RUNS 20000)
  endif()
  if(NOT FZ_SECONDS)
    set(FZ_SECONDS ${LODESTONE_FUZZ_SECONDS})
  endif()
  add_executable(${name} ${FZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FZ_LIBS} lodestone_fuzz_driver)
  set(args -artifact_prefix=${LODESTONE_FUZZ_ARTIFACTS}/${name}-)
  if(FZ_DICT)
    list(APPEND args -dict=${FZ_DICT})
  endif()
  if(FZ_MAX_LEN)
    list(APPEND args -max_len=${FZ_MAX_LEN})
  endif()
  if(LODESTONE_FUZZ_COVERAGE)
    list(APPEND args -runs=0 -max_total_time=${FZ_SECONDS})
  else()
    list(APPEND args -runs=${FZ_RUNS})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args} ${FZ_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# lodestone_add_python_fuzz_target(NAME SCRIPT file.py CORPUS dir... [MODULES lib...] [DICT ...])
# A target whose work is a Python script run on each input, bound to `data` (bytes); the
# modules default to the data modules. Other arguments as for lodestone_add_fuzz_target.
function(lodestone_add_python_fuzz_target name)
  cmake_parse_arguments(FZ "" "SCRIPT" "MODULES" ${ARGN})
  if(NOT FZ_MODULES)
    set(FZ_MODULES ketch_data_modules)
  endif()
  lodestone_add_fuzz_target(${name} SOURCES ${lodestone_fuzz_dir}/python_target.cpp
                            LIBS ketch_test_support ketch_test_stubs ${FZ_UNPARSED_ARGUMENTS})
  target_compile_definitions(${name} PRIVATE LODESTONE_FUZZ_SCRIPT="${FZ_SCRIPT}")
  ketch_link_modules(${name} ${FZ_MODULES})
endfunction()
