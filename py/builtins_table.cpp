// The built-in names: the table that name lookup falls back to after the globals.

#include "py/builtins.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objslice.h"
#include "py/runtime.h"

namespace {

constinit const kt_rom_map_elem_t builtins_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_builtins)},

    // Classes.
    {KT_ROM_QSTR(KT_QSTR_bool), KT_ROM_PTR(&kt_type_bool)},
    {KT_ROM_QSTR(KT_QSTR_bytes), KT_ROM_PTR(&kt_type_bytes)},
    {KT_ROM_QSTR(KT_QSTR_dict), KT_ROM_PTR(&kt_type_dict)},
    {KT_ROM_QSTR(KT_QSTR_float), KT_ROM_PTR(&kt_type_float)},
    {KT_ROM_QSTR(KT_QSTR_int), KT_ROM_PTR(&kt_type_int)},
    {KT_ROM_QSTR(KT_QSTR_list), KT_ROM_PTR(&kt_type_list)},
    {KT_ROM_QSTR(KT_QSTR_object), KT_ROM_PTR(&kt_type_object)},
    {KT_ROM_QSTR(KT_QSTR_slice), KT_ROM_PTR(&kt_type_slice)},
    {KT_ROM_QSTR(KT_QSTR_str), KT_ROM_PTR(&kt_type_str)},
    {KT_ROM_QSTR(KT_QSTR_tuple), KT_ROM_PTR(&kt_type_tuple)},
    {KT_ROM_QSTR(KT_QSTR_type), KT_ROM_PTR(&kt_type_type)},

    // Functions.
    {KT_ROM_QSTR(KT_QSTR_next), KT_ROM_PTR(&kt_builtin_next_obj)},

    // Constants.
    {KT_ROM_QSTR(KT_QSTR_Ellipsis), kt_const_ellipsis},
    {KT_ROM_QSTR(KT_QSTR_NotImplemented), kt_const_notimplemented},

    // Exceptions.
    {KT_ROM_QSTR(KT_QSTR_ArithmeticError), KT_ROM_PTR(&kt_type_ArithmeticError)},
    {KT_ROM_QSTR(KT_QSTR_AssertionError), KT_ROM_PTR(&kt_type_AssertionError)},
    {KT_ROM_QSTR(KT_QSTR_AttributeError), KT_ROM_PTR(&kt_type_AttributeError)},
    {KT_ROM_QSTR(KT_QSTR_BaseException), KT_ROM_PTR(&kt_type_BaseException)},
    {KT_ROM_QSTR(KT_QSTR_BrokenPipeError), KT_ROM_PTR(&kt_type_BrokenPipeError)},
    {KT_ROM_QSTR(KT_QSTR_ConnectionError), KT_ROM_PTR(&kt_type_ConnectionError)},
    {KT_ROM_QSTR(KT_QSTR_EOFError), KT_ROM_PTR(&kt_type_EOFError)},
    {KT_ROM_QSTR(KT_QSTR_Exception), KT_ROM_PTR(&kt_type_Exception)},
    {KT_ROM_QSTR(KT_QSTR_FutureWarning), KT_ROM_PTR(&kt_type_FutureWarning)},
    {KT_ROM_QSTR(KT_QSTR_GeneratorExit), KT_ROM_PTR(&kt_type_GeneratorExit)},
    {KT_ROM_QSTR(KT_QSTR_ImportError), KT_ROM_PTR(&kt_type_ImportError)},
    {KT_ROM_QSTR(KT_QSTR_IndentationError), KT_ROM_PTR(&kt_type_IndentationError)},
    {KT_ROM_QSTR(KT_QSTR_IndexError), KT_ROM_PTR(&kt_type_IndexError)},
    {KT_ROM_QSTR(KT_QSTR_KeyboardInterrupt), KT_ROM_PTR(&kt_type_KeyboardInterrupt)},
    {KT_ROM_QSTR(KT_QSTR_KeyError), KT_ROM_PTR(&kt_type_KeyError)},
    {KT_ROM_QSTR(KT_QSTR_LookupError), KT_ROM_PTR(&kt_type_LookupError)},
    {KT_ROM_QSTR(KT_QSTR_MemoryError), KT_ROM_PTR(&kt_type_MemoryError)},
    {KT_ROM_QSTR(KT_QSTR_NameError), KT_ROM_PTR(&kt_type_NameError)},
    {KT_ROM_QSTR(KT_QSTR_NotImplementedError), KT_ROM_PTR(&kt_type_NotImplementedError)},
    {KT_ROM_QSTR(KT_QSTR_OSError), KT_ROM_PTR(&kt_type_OSError)},
    {KT_ROM_QSTR(KT_QSTR_OverflowError), KT_ROM_PTR(&kt_type_OverflowError)},
    {KT_ROM_QSTR(KT_QSTR_ReloadException), KT_ROM_PTR(&kt_type_ReloadException)},
    {KT_ROM_QSTR(KT_QSTR_RuntimeError), KT_ROM_PTR(&kt_type_RuntimeError)},
    {KT_ROM_QSTR(KT_QSTR_StopAsyncIteration), KT_ROM_PTR(&kt_type_StopAsyncIteration)},
    {KT_ROM_QSTR(KT_QSTR_StopIteration), KT_ROM_PTR(&kt_type_StopIteration)},
    {KT_ROM_QSTR(KT_QSTR_SyntaxError), KT_ROM_PTR(&kt_type_SyntaxError)},
    {KT_ROM_QSTR(KT_QSTR_SystemExit), KT_ROM_PTR(&kt_type_SystemExit)},
    {KT_ROM_QSTR(KT_QSTR_TimeoutError), KT_ROM_PTR(&kt_type_TimeoutError)},
    {KT_ROM_QSTR(KT_QSTR_TypeError), KT_ROM_PTR(&kt_type_TypeError)},
    {KT_ROM_QSTR(KT_QSTR_UnicodeError), KT_ROM_PTR(&kt_type_UnicodeError)},
    {KT_ROM_QSTR(KT_QSTR_ValueError), KT_ROM_PTR(&kt_type_ValueError)},
    {KT_ROM_QSTR(KT_QSTR_Warning), KT_ROM_PTR(&kt_type_Warning)},
    {KT_ROM_QSTR(KT_QSTR_ZeroDivisionError), KT_ROM_PTR(&kt_type_ZeroDivisionError)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_builtins_dict_obj, builtins_table);
