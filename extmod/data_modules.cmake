# The data modules: json, re, struct, binascii, zlib and msgpack (target ketch_data_modules),
# over two engines that know nothing of the object model, so tests and fuzz targets drive them
# directly: the DEFLATE decoder with the checksums (ketch_inflate) and the regular-expression
# compiler and matcher (ketch_regex).
add_library(ketch_inflate STATIC
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inflate.cpp)

add_library(ketch_regex STATIC
  ${CMAKE_CURRENT_LIST_DIR}/re_compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/re_match.cpp)

add_library(ketch_data_modules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modbinascii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modjson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modjson_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modmsgpack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modre.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modstruct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modzlib.cpp)
add_dependencies(ketch_data_modules ketch_qstr_generated)
target_link_libraries(ketch_data_modules PUBLIC ketch_inflate ketch_regex ketch_stream_methods ketch_containers ketch_module
  ketch_vm ketch_core)
ketch_add_module_library(ketch_data_modules)
