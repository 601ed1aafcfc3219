# The container types (tuple, list, dict and OrderedDict with views, set and frozenset, range,
# deque, named and attribute tuples, array, bytearray, memoryview, the element packing
# routines) and the class machinery (type, object, instances, super, property, staticmethod,
# classmethod), with the collections and array modules (target ketch_containers). The core's
# own constructors (lists, tuples, dicts, the type record) live here, so the core links it.
add_library(ketch_containers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/binary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objarray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objattrtuple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objbytearray_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objdeque.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objdict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objdict_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objinstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objlist_sort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objnamedtuple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objproperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objrange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objsuper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtuple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtype_attr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtype_new.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtype_special.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequence.cpp)
add_dependencies(ketch_containers ketch_qstr_generated)
target_link_libraries(ketch_containers PUBLIC ketch_vm ketch_core)
target_compile_options(ketch_containers PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wclobbered>)

# The collections and array modules.
add_library(ketch_containers_modules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modarray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modcollections.cpp)
add_dependencies(ketch_containers_modules ketch_qstr_generated)
target_link_libraries(ketch_containers_modules PUBLIC ketch_containers ketch_module)
ketch_add_module_library(ketch_containers_modules)
