# The numeric and message kernels: pure code below the object model (target ketch_leaf).
add_library(ketch_leaf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/compressed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formatfloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsefloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsenumbase.cpp)

# Powers of five as pairs of floats, for decimal scaling rounded once.
set(kt_powers_of_five_header ${CMAKE_BINARY_DIR}/genhdr/powers_of_five.generated.h)
add_custom_command(
  OUTPUT ${kt_powers_of_five_header}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_powers_of_five.py ${kt_powers_of_five_header}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_powers_of_five.py
  VERBATIM)
target_sources(ketch_leaf PRIVATE ${kt_powers_of_five_header})

# Messages: the marked texts of these areas are compressed at build time. The command scans on
# every change to a source file but rewrites its outputs only when a message changed.
option(KETCH_COMPRESSED_MESSAGES "Store the firmware's messages compressed" ON)
if(KETCH_COMPRESSED_MESSAGES)
  set(kt_message_areas py lib extmod shared supervisor ports shared-bindings shared-module)
  set(kt_message_globs)
  foreach(area ${kt_message_areas})
    foreach(suffix c cc cpp h hpp inc)
      list(APPEND kt_message_globs ${CMAKE_SOURCE_DIR}/${area}/*.${suffix})
    endforeach()
  endforeach()
  file(GLOB_RECURSE kt_message_sources CONFIGURE_DEPENDS ${kt_message_globs})
  set(kt_messages_header ${CMAKE_BINARY_DIR}/genhdr/compressed_messages.generated.h)
  set(kt_messages_source ${CMAKE_BINARY_DIR}/genhdr/compressed_messages.generated.cpp)
  set(kt_messages_script ${CMAKE_SOURCE_DIR}/tools/compress_messages.py)
  # The interned-string generator's list of built-in texts, when it is part of the build.
  set(kt_messages_qstrs ${CMAKE_BINARY_DIR}/genhdr/qstrs.json)
  get_source_file_property(kt_qstrs_generated ${kt_messages_qstrs} GENERATED)
  set(kt_messages_qstr_dep)
  if(kt_qstrs_generated)
    set(kt_messages_qstr_dep ${kt_messages_qstrs})
  endif()
  add_custom_command(
    OUTPUT ${kt_messages_header} ${kt_messages_source}
    COMMAND ${Python3_EXECUTABLE} ${kt_messages_script} --root ${CMAKE_SOURCE_DIR} --scan ${kt_message_areas}
            --qstrs ${kt_messages_qstrs} --header ${kt_messages_header} --source ${kt_messages_source}
    DEPENDS ${kt_messages_script} ${kt_message_sources} ${kt_messages_qstr_dep}
    COMMENT "Compressing messages"
    VERBATIM)
  add_custom_target(ketch_messages DEPENDS ${kt_messages_header} ${kt_messages_source})
  target_sources(ketch_leaf PRIVATE ${kt_messages_source})
  add_dependencies(ketch_leaf ketch_messages)
  target_compile_definitions(ketch_leaf PUBLIC KETCH_COMPRESSED_MESSAGES=1)
else()
  target_compile_definitions(ketch_leaf PUBLIC KETCH_COMPRESSED_MESSAGES=0)
endif()
