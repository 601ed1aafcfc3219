# The utility modules: hashlib, aesio, random, math, rainbowio, warnings, select, getpass and
# the _asyncio accelerator. Each module is a library of its own (ketch_mod_<name>), announced
# as a portable module, so a program holds exactly the modules it links.
function(ketch_util_module_library name)
  add_library(ketch_mod_${name} STATIC ${ARGN})
  add_dependencies(ketch_mod_${name} ketch_qstr_generated)
  target_link_libraries(ketch_mod_${name} PUBLIC ketch_vm ketch_core)
  ketch_add_module_library(ketch_mod_${name})
endfunction()

# The hash and cipher primitives (SHA-1, SHA-256, MD5, AES), also for native callers.
add_library(ketch_crypto STATIC ${CMAKE_CURRENT_LIST_DIR}/crypto/sha.cpp ${CMAKE_CURRENT_LIST_DIR}/crypto/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crypto/aes.cpp)

ketch_util_module_library(hashlib ${CMAKE_CURRENT_LIST_DIR}/modhashlib.cpp)
target_link_libraries(ketch_mod_hashlib PUBLIC ketch_crypto)
ketch_util_module_library(aesio ${CMAKE_CURRENT_LIST_DIR}/modaesio.cpp)
target_link_libraries(ketch_mod_aesio PUBLIC ketch_crypto)

# Integer arguments shared by math and random.
add_library(ketch_util_int STATIC ${CMAKE_CURRENT_LIST_DIR}/util_int.cpp)
add_dependencies(ketch_util_int ketch_qstr_generated)
target_link_libraries(ketch_util_int PUBLIC ketch_vm ketch_core)

ketch_util_module_library(math ${CMAKE_CURRENT_LIST_DIR}/modmath.cpp ${CMAKE_CURRENT_LIST_DIR}/modmath_int.cpp)
target_link_libraries(ketch_mod_math PUBLIC ketch_util_int m)
ketch_util_module_library(random ${CMAKE_CURRENT_LIST_DIR}/modrandom.cpp ${CMAKE_CURRENT_LIST_DIR}/modrandom_seq.cpp)
# Seeded from the entropy source until the program seeds it.
target_link_libraries(ketch_mod_random PUBLIC ketch_util_int lodestone_rtos)
ketch_util_module_library(rainbowio ${CMAKE_CURRENT_LIST_DIR}/modrainbowio.cpp)
ketch_util_module_library(warnings ${CMAKE_CURRENT_LIST_DIR}/modwarnings.cpp)

# The clock of the modules that wait: the supervisor's on the board, the host's elsewhere.
add_library(ketch_util_clock STATIC ${CMAKE_CURRENT_LIST_DIR}/util_clock.cpp)
target_link_libraries(ketch_util_clock PUBLIC ketch_core)

ketch_util_module_library(select ${CMAKE_CURRENT_LIST_DIR}/modselect.cpp)
target_link_libraries(ketch_mod_select PUBLIC ketch_util_clock)
ketch_util_module_library(getpass ${CMAKE_CURRENT_LIST_DIR}/modgetpass.cpp)
target_link_libraries(ketch_mod_getpass PUBLIC ketch_util_clock)
ketch_util_module_library(asyncio ${CMAKE_CURRENT_LIST_DIR}/modasyncio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asyncio_queue.cpp ${CMAKE_CURRENT_LIST_DIR}/asyncio_task.cpp)
target_link_libraries(ketch_mod_asyncio PUBLIC ketch_util_clock)
