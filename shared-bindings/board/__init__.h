// The board module: the board's names for its pins and its ready-made buses. The table is
// the board definition's, in its order.
#pragma once

#include "py/objdict.h"

extern kt_obj_dict_t board_module_globals;
