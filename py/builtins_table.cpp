// The built-in names: the table that name lookup falls back to after the globals (an ordered
// read-only map, searched in order).

#include "py/builtins.h"
#include "py/misc.h"
#include "py/objarray.h"
#include "py/objcomplex.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objrange.h"
#include "py/objset.h"
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

// Binds each built-in name to the object that a program gets when neither its own scopes nor its
// globals have the name. The entries are constants holding addresses, so nothing has to be filled
// in at start-up and nothing can be stored here at run time; __repl_print__ therefore puts its _
// in the separate override dict. Names must stay unique, because a search in order stops at the
// first match and would never reach a second entry. The open entry points at an object that has a
// weak definition, so linking decides which open a program gets.
KT_CONSTINIT const kt_rom_map_elem_t builtins_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_builtins)},
    {KT_ROM_QSTR(KT_QSTR___build_class__), KT_ROM_PTR(&kt_builtin___build_class___obj)},
    {KT_ROM_QSTR(KT_QSTR___import__), KT_ROM_PTR(&kt_builtin___import___obj)},
    {KT_ROM_QSTR(KT_QSTR___repl_print__), KT_ROM_PTR(&kt_builtin___repl_print___obj)},

    // Classes.
    {KT_ROM_QSTR(KT_QSTR_bool), KT_ROM_PTR(&kt_type_bool)},
    {KT_ROM_QSTR(KT_QSTR_bytearray), KT_ROM_PTR(&kt_type_bytearray)},
    {KT_ROM_QSTR(KT_QSTR_bytes), KT_ROM_PTR(&kt_type_bytes)},
    {KT_ROM_QSTR(KT_QSTR_classmethod), KT_ROM_PTR(&kt_type_classmethod)},
    {KT_ROM_QSTR(KT_QSTR_complex), KT_ROM_PTR(&kt_type_complex)},
    {KT_ROM_QSTR(KT_QSTR_dict), KT_ROM_PTR(&kt_type_dict)},
    {KT_ROM_QSTR(KT_QSTR_enumerate), KT_ROM_PTR(&kt_type_enumerate)},
    {KT_ROM_QSTR(KT_QSTR_filter), KT_ROM_PTR(&kt_type_filter)},
    {KT_ROM_QSTR(KT_QSTR_float), KT_ROM_PTR(&kt_type_float)},
    {KT_ROM_QSTR(KT_QSTR_frozenset), KT_ROM_PTR(&kt_type_frozenset)},
    {KT_ROM_QSTR(KT_QSTR_int), KT_ROM_PTR(&kt_type_int)},
    {KT_ROM_QSTR(KT_QSTR_list), KT_ROM_PTR(&kt_type_list)},
    {KT_ROM_QSTR(KT_QSTR_map), KT_ROM_PTR(&kt_type_map)},
    {KT_ROM_QSTR(KT_QSTR_memoryview), KT_ROM_PTR(&kt_type_memoryview)},
    {KT_ROM_QSTR(KT_QSTR_object), KT_ROM_PTR(&kt_type_object)},
    {KT_ROM_QSTR(KT_QSTR_property), KT_ROM_PTR(&kt_type_property)},
    {KT_ROM_QSTR(KT_QSTR_range), KT_ROM_PTR(&kt_type_range)},
    {KT_ROM_QSTR(KT_QSTR_reversed), KT_ROM_PTR(&kt_type_reversed)},
    {KT_ROM_QSTR(KT_QSTR_set), KT_ROM_PTR(&kt_type_set)},
    {KT_ROM_QSTR(KT_QSTR_slice), KT_ROM_PTR(&kt_type_slice)},
    {KT_ROM_QSTR(KT_QSTR_staticmethod), KT_ROM_PTR(&kt_type_staticmethod)},
    {KT_ROM_QSTR(KT_QSTR_str), KT_ROM_PTR(&kt_type_str)},
    {KT_ROM_QSTR(KT_QSTR_super), KT_ROM_PTR(&kt_type_super)},
    {KT_ROM_QSTR(KT_QSTR_tuple), KT_ROM_PTR(&kt_type_tuple)},
    {KT_ROM_QSTR(KT_QSTR_type), KT_ROM_PTR(&kt_type_type)},
    {KT_ROM_QSTR(KT_QSTR_zip), KT_ROM_PTR(&kt_type_zip)},

    // Functions.
    {KT_ROM_QSTR(KT_QSTR_abs), KT_ROM_PTR(&kt_builtin_abs_obj)},
    {KT_ROM_QSTR(KT_QSTR_all), KT_ROM_PTR(&kt_builtin_all_obj)},
    {KT_ROM_QSTR(KT_QSTR_any), KT_ROM_PTR(&kt_builtin_any_obj)},
    {KT_ROM_QSTR(KT_QSTR_bin), KT_ROM_PTR(&kt_builtin_bin_obj)},
    {KT_ROM_QSTR(KT_QSTR_callable), KT_ROM_PTR(&kt_builtin_callable_obj)},
    {KT_ROM_QSTR(KT_QSTR_chr), KT_ROM_PTR(&kt_builtin_chr_obj)},
    {KT_ROM_QSTR(KT_QSTR_compile), KT_ROM_PTR(&kt_builtin_compile_obj)},
    {KT_ROM_QSTR(KT_QSTR_delattr), KT_ROM_PTR(&kt_builtin_delattr_obj)},
    {KT_ROM_QSTR(KT_QSTR_dir), KT_ROM_PTR(&kt_builtin_dir_obj)},
    {KT_ROM_QSTR(KT_QSTR_divmod), KT_ROM_PTR(&kt_builtin_divmod_obj)},
    {KT_ROM_QSTR(KT_QSTR_eval), KT_ROM_PTR(&kt_builtin_eval_obj)},
    {KT_ROM_QSTR(KT_QSTR_exec), KT_ROM_PTR(&kt_builtin_exec_obj)},
    {KT_ROM_QSTR(KT_QSTR_getattr), KT_ROM_PTR(&kt_builtin_getattr_obj)},
    {KT_ROM_QSTR(KT_QSTR_globals), KT_ROM_PTR(&kt_builtin_globals_obj)},
    {KT_ROM_QSTR(KT_QSTR_hasattr), KT_ROM_PTR(&kt_builtin_hasattr_obj)},
    {KT_ROM_QSTR(KT_QSTR_hash), KT_ROM_PTR(&kt_builtin_hash_obj)},
    {KT_ROM_QSTR(KT_QSTR_help), KT_ROM_PTR(&kt_builtin_help_obj)},
    {KT_ROM_QSTR(KT_QSTR_hex), KT_ROM_PTR(&kt_builtin_hex_obj)},
    {KT_ROM_QSTR(KT_QSTR_id), KT_ROM_PTR(&kt_builtin_id_obj)},
    {KT_ROM_QSTR(KT_QSTR_input), KT_ROM_PTR(&kt_builtin_input_obj)},
    {KT_ROM_QSTR(KT_QSTR_isinstance), KT_ROM_PTR(&kt_builtin_isinstance_obj)},
    {KT_ROM_QSTR(KT_QSTR_issubclass), KT_ROM_PTR(&kt_builtin_issubclass_obj)},
    {KT_ROM_QSTR(KT_QSTR_iter), KT_ROM_PTR(&kt_builtin_iter_obj)},
    {KT_ROM_QSTR(KT_QSTR_len), KT_ROM_PTR(&kt_builtin_len_obj)},
    {KT_ROM_QSTR(KT_QSTR_locals), KT_ROM_PTR(&kt_builtin_locals_obj)},
    {KT_ROM_QSTR(KT_QSTR_max), KT_ROM_PTR(&kt_builtin_max_obj)},
    {KT_ROM_QSTR(KT_QSTR_min), KT_ROM_PTR(&kt_builtin_min_obj)},
    {KT_ROM_QSTR(KT_QSTR_next), KT_ROM_PTR(&kt_builtin_next_obj)},
    {KT_ROM_QSTR(KT_QSTR_oct), KT_ROM_PTR(&kt_builtin_oct_obj)},
    {KT_ROM_QSTR(KT_QSTR_open), KT_ROM_PTR(&kt_vfs_open_obj)},
    {KT_ROM_QSTR(KT_QSTR_ord), KT_ROM_PTR(&kt_builtin_ord_obj)},
    {KT_ROM_QSTR(KT_QSTR_pow), KT_ROM_PTR(&kt_builtin_pow_obj)},
    {KT_ROM_QSTR(KT_QSTR_print), KT_ROM_PTR(&kt_builtin_print_obj)},
    {KT_ROM_QSTR(KT_QSTR_repr), KT_ROM_PTR(&kt_builtin_repr_obj)},
    {KT_ROM_QSTR(KT_QSTR_round), KT_ROM_PTR(&kt_builtin_round_obj)},
    {KT_ROM_QSTR(KT_QSTR_setattr), KT_ROM_PTR(&kt_builtin_setattr_obj)},
    {KT_ROM_QSTR(KT_QSTR_sorted), KT_ROM_PTR(&kt_builtin_sorted_obj)},
    {KT_ROM_QSTR(KT_QSTR_sum), KT_ROM_PTR(&kt_builtin_sum_obj)},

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

// Makes the table usable as a dict object, and is the only way to it from outside, since the array
// itself is local to this file. A class found through it is called like any other object: looking
// up zip gives kt_type_zip, and calling that runs zip_make_new. A new built-in therefore needs an
// entry in the array and a declaration of its object in one of the headers included above, but no
// change here.
KT_DEFINE_CONST_DICT(kt_builtins_dict_obj, builtins_table);
