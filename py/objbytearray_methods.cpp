// The method table of bytearray: append and extend of the arrays, and the bytes methods of the
// strings, reached through a wrapper that hands them the bytearray itself when the method is
// called on an instance of a subclass (the bytes methods read their operand as a bytearray only
// when it is one). And memoryview.hex.

#include <cstring>

#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/pystack.h"
#include "py/runtime.h"

namespace {

// A bytes method seen from bytearray.
struct bytearray_method_t {
    // Has to stay the first member, since an object pointer is read through its base to find the
    // type.
    kt_obj_base_t base;
    // The wrapped function object, called with the converted receiver.
    kt_obj_t fun;
};

// Runs the wrapped function on a copy of the arguments whose first word is replaced by the native
// bytearray. The caller's array is const and stays as it was, so an instance of a subclass is
// still what the caller holds afterwards.
kt_obj_t bytearray_method_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const bytearray_method_t *self = (const bytearray_method_t *)KT_OBJ_TO_PTR(self_in);
    // Without a receiver there is nothing to convert; the call goes on unchanged and the wrapped
    // function deals with the missing argument.
    if (n_args == 0) {
        return kt_call_function_n_kw(self->fun, n_args, n_kw, args);
    }
    // Each keyword argument takes two words, its name and its value, after the positional ones: 2
    // positional and 1 keyword make 4 words.
    size_t n_words = n_args + 2 * n_kw;
    kt_obj_t *own = (kt_obj_t *)kt_pystack_alloc(n_words * sizeof(kt_obj_t));
    std::memcpy(own, args, n_words * sizeof(kt_obj_t));
    // Raises when the receiver is neither a bytearray nor derived from it, as can happen when the
    // method is taken from the class and called on something else.
    own[0] = kt_obj_cast_to_native_base_or_raise(args[0], &kt_type_bytearray);
    kt_obj_t result = kt_call_function_n_kw(self->fun, n_args, n_kw, own);
    // The copy must outlive the call, as the wrapped function reads its arguments from it.
    kt_pystack_free(own);
    return result;
}

}  // namespace
// The binding flag makes an instance lookup pass the instance as args[0], which the call slot
// relies on. The native flag makes a bound method of this type print as a built-in one.
KT_DEFINE_CONST_OBJ_TYPE(bytearray_method_type, KT_QSTR_function, KT_TYPE_FLAG_METHOD_BINDS | KT_TYPE_FLAG_NATIVE_FUN,
                         call, bytearray_method_call);
namespace {

// Defines one constant wrapper; the name is pasted in, so hex gives bytearray_hex_obj, the name
// that KT_BYTEARRAY_ENTRY builds again for the table.
#define KT_BYTEARRAY_METHOD(name, fun_obj) \
    KT_CONSTINIT const bytearray_method_t bytearray_##name##_obj = {{&bytearray_method_type}, KT_ROM_PTR(&fun_obj)}

KT_BYTEARRAY_METHOD(hex, kt_bytes_hex_obj);
KT_BYTEARRAY_METHOD(decode, kt_bytes_decode_obj);
KT_BYTEARRAY_METHOD(translate, kt_bytes_translate_obj);
// From here on the wrapped functions are the ones the string type defines, which also work on
// bytes operands.
KT_BYTEARRAY_METHOD(find, kt_str_find_obj);
KT_BYTEARRAY_METHOD(rfind, kt_str_rfind_obj);
KT_BYTEARRAY_METHOD(index, kt_str_index_obj);
KT_BYTEARRAY_METHOD(rindex, kt_str_rindex_obj);
KT_BYTEARRAY_METHOD(join, kt_str_join_obj);
KT_BYTEARRAY_METHOD(split, kt_str_split_obj);
KT_BYTEARRAY_METHOD(splitlines, kt_str_splitlines_obj);
KT_BYTEARRAY_METHOD(rsplit, kt_str_rsplit_obj);
KT_BYTEARRAY_METHOD(startswith, kt_str_startswith_obj);
KT_BYTEARRAY_METHOD(endswith, kt_str_endswith_obj);
KT_BYTEARRAY_METHOD(removeprefix, kt_str_removeprefix_obj);
KT_BYTEARRAY_METHOD(removesuffix, kt_str_removesuffix_obj);
KT_BYTEARRAY_METHOD(strip, kt_str_strip_obj);
KT_BYTEARRAY_METHOD(lstrip, kt_str_lstrip_obj);
KT_BYTEARRAY_METHOD(rstrip, kt_str_rstrip_obj);
KT_BYTEARRAY_METHOD(format, kt_str_format_obj);
KT_BYTEARRAY_METHOD(replace, kt_str_replace_obj);
KT_BYTEARRAY_METHOD(count, kt_str_count_obj);
KT_BYTEARRAY_METHOD(partition, kt_str_partition_obj);
KT_BYTEARRAY_METHOD(rpartition, kt_str_rpartition_obj);
KT_BYTEARRAY_METHOD(center, kt_str_center_obj);
KT_BYTEARRAY_METHOD(ljust, kt_str_ljust_obj);
KT_BYTEARRAY_METHOD(rjust, kt_str_rjust_obj);
KT_BYTEARRAY_METHOD(zfill, kt_str_zfill_obj);
KT_BYTEARRAY_METHOD(expandtabs, kt_str_expandtabs_obj);
KT_BYTEARRAY_METHOD(lower, kt_str_lower_obj);
KT_BYTEARRAY_METHOD(upper, kt_str_upper_obj);
KT_BYTEARRAY_METHOD(title, kt_str_title_obj);
KT_BYTEARRAY_METHOD(capitalize, kt_str_capitalize_obj);
KT_BYTEARRAY_METHOD(swapcase, kt_str_swapcase_obj);
KT_BYTEARRAY_METHOD(isspace, kt_str_isspace_obj);
KT_BYTEARRAY_METHOD(isalpha, kt_str_isalpha_obj);
KT_BYTEARRAY_METHOD(isdigit, kt_str_isdigit_obj);
KT_BYTEARRAY_METHOD(isalnum, kt_str_isalnum_obj);
KT_BYTEARRAY_METHOD(isascii, kt_str_isascii_obj);
KT_BYTEARRAY_METHOD(isupper, kt_str_isupper_obj);
KT_BYTEARRAY_METHOD(islower, kt_str_islower_obj);
KT_BYTEARRAY_METHOD(istitle, kt_str_istitle_obj);

#define KT_BYTEARRAY_ENTRY(name) {KT_ROM_QSTR(KT_QSTR_##name), KT_ROM_PTR(&bytearray_##name##_obj)}

// A wrapped method needs both its KT_BYTEARRAY_METHOD line and its entry here. The array functions
// append and extend are entered directly, and so are fromhex and maketrans, which have no
// bytearray receiver to convert.
KT_CONSTINIT const kt_rom_map_elem_t bytearray_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&kt_array_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_extend), KT_ROM_PTR(&kt_array_extend_obj)},
    KT_BYTEARRAY_ENTRY(hex),
    {KT_ROM_QSTR(KT_QSTR_fromhex), KT_ROM_PTR(&kt_bytes_fromhex_obj)},
    KT_BYTEARRAY_ENTRY(decode),
    KT_BYTEARRAY_ENTRY(translate),
    {KT_ROM_QSTR(KT_QSTR_maketrans), KT_ROM_PTR(&kt_bytes_maketrans_obj)},
    KT_BYTEARRAY_ENTRY(find),
    KT_BYTEARRAY_ENTRY(rfind),
    KT_BYTEARRAY_ENTRY(index),
    KT_BYTEARRAY_ENTRY(rindex),
    KT_BYTEARRAY_ENTRY(join),
    KT_BYTEARRAY_ENTRY(split),
    KT_BYTEARRAY_ENTRY(splitlines),
    KT_BYTEARRAY_ENTRY(rsplit),
    KT_BYTEARRAY_ENTRY(startswith),
    KT_BYTEARRAY_ENTRY(endswith),
    KT_BYTEARRAY_ENTRY(removeprefix),
    KT_BYTEARRAY_ENTRY(removesuffix),
    KT_BYTEARRAY_ENTRY(strip),
    KT_BYTEARRAY_ENTRY(lstrip),
    KT_BYTEARRAY_ENTRY(rstrip),
    KT_BYTEARRAY_ENTRY(format),
    KT_BYTEARRAY_ENTRY(replace),
    KT_BYTEARRAY_ENTRY(count),
    KT_BYTEARRAY_ENTRY(partition),
    KT_BYTEARRAY_ENTRY(rpartition),
    KT_BYTEARRAY_ENTRY(center),
    KT_BYTEARRAY_ENTRY(ljust),
    KT_BYTEARRAY_ENTRY(rjust),
    KT_BYTEARRAY_ENTRY(zfill),
    KT_BYTEARRAY_ENTRY(expandtabs),
    KT_BYTEARRAY_ENTRY(lower),
    KT_BYTEARRAY_ENTRY(upper),
    KT_BYTEARRAY_ENTRY(title),
    KT_BYTEARRAY_ENTRY(capitalize),
    KT_BYTEARRAY_ENTRY(swapcase),
    KT_BYTEARRAY_ENTRY(isspace),
    KT_BYTEARRAY_ENTRY(isalpha),
    KT_BYTEARRAY_ENTRY(isdigit),
    KT_BYTEARRAY_ENTRY(isalnum),
    KT_BYTEARRAY_ENTRY(isascii),
    KT_BYTEARRAY_ENTRY(isupper),
    KT_BYTEARRAY_ENTRY(islower),
    KT_BYTEARRAY_ENTRY(istitle),
};

// The hex of the viewed bytes, as bytes.hex gives it.
kt_obj_t memoryview_hex(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_buffer_info_t info;
    // Asks for read access only, so a view of constant bytes will do; an object without a readable
    // buffer raises here.
    kt_get_buffer_raise(args[0], &info, KT_BUFFER_READ);
    // The view itself is left out of the arguments passed on: with one separator given, n_args is
    // 2 and the helper sees 1. The minimum of 1 in the function object below keeps n_args - 1 from
    // wrapping.
    return kt_bytes_hex_of((const uint8_t *)info.buf, info.len, n_args - 1, args + 1, kw_args);
}

} // namespace

KT_DEFINE_CONST_DICT(kt_bytearray_locals_dict, bytearray_locals_table);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_memoryview_hex_obj, 1, memoryview_hex);
