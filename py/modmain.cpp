// The __main__ module: the namespace the main program runs in, kept in the interpreter state.

#include "py/objmodule.h"
#include "py/state.h"

extern const kt_obj_module_t main_module;
KT_DEFINE_CONST_MODULE(main_module, KT_STATE_VM(dict_main));
KT_REGISTER_MODULE(KT_QSTR___main__, main_module);
