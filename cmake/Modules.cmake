# Built-in modules are referenced only weakly by the generated module tables, so a program
# must link each module library whole. Module libraries announce themselves here and programs
# link the collections:
#   ketch_add_module_library(lib)        portable modules: the ketch runner and the board
#   lodestone_add_board_module_library(lib)  modules that need the board (drive, console, pins)
#   target_link_libraries(prog PRIVATE ketch_all_modules [lodestone_board_modules])
add_library(ketch_all_modules INTERFACE)
add_library(lodestone_board_modules INTERFACE)

function(ketch_link_modules target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

function(ketch_add_module_library lib)
  target_link_libraries(ketch_all_modules INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()

function(lodestone_add_board_module_library lib)
  target_link_libraries(lodestone_board_modules INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()
