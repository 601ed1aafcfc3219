// The board module over the board definition's table.

#include "shared-bindings/board/__init__.h"

#include "py/objmodule.h"

extern const kt_obj_module_t board_module;

KT_DEFINE_CONST_MODULE(board_module, board_module_globals);
KT_REGISTER_MODULE(KT_QSTR_board, board_module);
