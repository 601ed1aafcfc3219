// displayio.OnDiskBitmap(file): a path (opened "rb") or an open binary file of a volume.

#include "shared-bindings/displayio/OnDiskBitmap.h"

#include "extmod/vfs.h"
#include "extmod/vfs_file.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/util/property.h"

namespace {

// Turns a script's path or open file into a bitmap object that reads from that file. A path is
// opened first, an object that is not a binary file is refused, and only then is the bitmap
// allocated and constructed over the file. After that scripts can only read its size and its pixel
// shader, since the properties have no setters.
displayio_ondiskbitmap_t *ondisk_of(kt_obj_t self) { return (displayio_ondiskbitmap_t *)KT_OBJ_TO_PTR(self); }

// Binary files of every volume type share the file method table.
bool is_binary_file(kt_obj_t obj) {
    // Values that are not object pointers, such as small ints, cannot be files and are turned away
    // before their type is examined.
    if (!kt_obj_is_obj(obj)) {
        return false;
    }
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    const kt_stream_p_t *stream = kt_get_stream(obj);
    // The slot is tested before it is read, and the stream pointer before it is followed. The
    // shared method table identifies a file, and is_text then rules out one opened in text mode.
    return KT_OBJ_TYPE_HAS_SLOT(type, locals_dict) && KT_OBJ_TYPE_GET_SLOT(type, locals_dict) == &kt_vfs_file_locals_dict &&
           stream != nullptr && !stream->is_text;
}

kt_obj_t ondiskbitmap_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // Takes exactly one positional argument and no keywords, so args[0] is there to read.
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    kt_obj_t file = args[0];
    // A string can be an interned qstr or a str object, and both count as a path. The type match
    // is exact, so an instance of a str subclass falls to the file test instead.
    if (kt_obj_is_qstr(file) || kt_obj_is_exact_type(file, &kt_type_str)) {
        kt_obj_t open_args[2] = {file, KT_ROM_QSTR(KT_QSTR_rb)};
        // The result skips is_binary_file, because the "rb" mode already asks for a binary file.
        file = kt_call_function_n_kw(KT_OBJ_FROM_PTR(&kt_vfs_open_obj), 2, 0, open_args);
    } else if (!is_binary_file(file)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q or %q, not %q"), (qstr)KT_QSTR_file,
                                (qstr)KT_QSTR_str, (qstr)KT_QSTR_FileIO, kt_obj_get_type_qstr(file));
    }
    displayio_ondiskbitmap_t *self = kt_obj_malloc(displayio_ondiskbitmap_t, type);
    common_hal_displayio_ondiskbitmap_construct(self, file);
    return KT_OBJ_FROM_PTR(self);
}

kt_obj_t ondiskbitmap_get_width(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_displayio_ondiskbitmap_get_width(ondisk_of(self)));
}
kt_obj_t ondiskbitmap_get_height(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_displayio_ondiskbitmap_get_height(ondisk_of(self)));
}
kt_obj_t ondiskbitmap_get_pixel_shader(kt_obj_t self) {
    // The shader is already a script object, so it is passed on as it is, while the width and
    // height have to be wrapped as ints.
    return common_hal_displayio_ondiskbitmap_get_pixel_shader(ondisk_of(self));
}

KT_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_width_obj, ondiskbitmap_get_width);
KT_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_height_obj, ondiskbitmap_get_height);
KT_DEFINE_CONST_FUN_OBJ_1(ondiskbitmap_get_pixel_shader_obj, ondiskbitmap_get_pixel_shader);
KT_DEFINE_PROPERTY_GETTER(ondiskbitmap_width_obj, &ondiskbitmap_get_width_obj);
KT_DEFINE_PROPERTY_GETTER(ondiskbitmap_height_obj, &ondiskbitmap_get_height_obj);
KT_DEFINE_PROPERTY_GETTER(ondiskbitmap_pixel_shader_obj, &ondiskbitmap_get_pixel_shader_obj);

const kt_rom_map_elem_t ondiskbitmap_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_width), KT_ROM_PTR(&ondiskbitmap_width_obj)},
    {KT_ROM_QSTR(KT_QSTR_height), KT_ROM_PTR(&ondiskbitmap_height_obj)},
    {KT_ROM_QSTR(KT_QSTR_pixel_shader), KT_ROM_PTR(&ondiskbitmap_pixel_shader_obj)},
};
KT_DEFINE_CONST_DICT(ondiskbitmap_locals_dict, ondiskbitmap_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(displayio_ondiskbitmap_type, KT_QSTR_OnDiskBitmap, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new,
                         ondiskbitmap_make_new, locals_dict, (kt_obj_dict_t *)&ondiskbitmap_locals_dict);
