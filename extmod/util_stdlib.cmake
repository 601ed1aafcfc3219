# The native modules of the standard library a Python programmer reaches for: itertools,
# operator, bisect, heapq and _functools (the native core of the frozen functools). Each is a
# module library of its own, as the utility modules are (util_modules.cmake).
ketch_util_module_library(itertools ${CMAKE_CURRENT_LIST_DIR}/moditertools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/itertools_combinatorics.cpp ${CMAKE_CURRENT_LIST_DIR}/itertools_shared.cpp)
ketch_util_module_library(operator ${CMAKE_CURRENT_LIST_DIR}/modoperator.cpp)
target_link_libraries(ketch_mod_operator PUBLIC ketch_util_int)
ketch_util_module_library(bisect ${CMAKE_CURRENT_LIST_DIR}/modbisect.cpp)
ketch_util_module_library(heapq ${CMAKE_CURRENT_LIST_DIR}/modheapq.cpp)
ketch_util_module_library(functools ${CMAKE_CURRENT_LIST_DIR}/modfunctools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/functools_partial.cpp ${CMAKE_CURRENT_LIST_DIR}/functools_lru_cache.cpp)
