// The builtins module: the built-in names. Names a program adds to it go to the override dict
// that name lookup consults first.

#include "py/builtins.h"
#include "py/objmodule.h"

extern const kt_obj_module_t builtins_module;
KT_DEFINE_CONST_MODULE(builtins_module, kt_builtins_dict_obj);
KT_REGISTER_MODULE(KT_QSTR_builtins, builtins_module);
