// Traceback records as Python sees them: a record is the traceback object of its outermost
// frame, whose tb_next is the record of the frames inside it, with the frame and code objects
// the traceback module's users read (file, line, function name).

#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"

extern const kt_obj_type_t kt_type_frame;
extern const kt_obj_type_t kt_type_frame_code;

namespace {

// One frame of a traceback: what the record keeps of it.
struct frame_info_t {
    kt_obj_base_t base;
    qstr file;
    qstr name;
    size_t line;
};

const kt_obj_traceback_t *record(kt_obj_t o) { return (const kt_obj_traceback_t *)KT_OBJ_TO_PTR(o); }

const frame_info_t *info(kt_obj_t o) { return (const frame_info_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t new_info(const kt_obj_type_t *type, const size_t *entry) {
    frame_info_t *f = kt_obj_malloc(frame_info_t, type);
    f->file = (qstr)entry[0];
    f->line = entry[1];
    f->name = entry[2] != 0 ? (qstr)entry[2] : (qstr)KT_QSTR__lt_module_gt_;
    return KT_OBJ_FROM_PTR(f);
}

// The frames inside the outermost one: a record of its own, so that later entries added to
// either never reach the other.
kt_obj_t inner_frames(const kt_obj_traceback_t *tb) {
    if (tb->len <= 3) {
        return kt_const_none;
    }
    kt_obj_traceback_t *next = kt_obj_malloc(kt_obj_traceback_t, &kt_type_traceback);
    size_t n = tb->len - 3u;
    next->data = m_new(size_t, n);
    std::memcpy(next->data, tb->data, n * sizeof(size_t));
    next->alloc = (uint16_t)n;
    next->len = (uint16_t)n;
    return KT_OBJ_FROM_PTR(next);
}

void traceback_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<%q object at %p>", (qstr)KT_QSTR_traceback, KT_OBJ_TO_PTR(self));
}

void traceback_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    const kt_obj_traceback_t *tb = record(self);
    if (dest[0] != KT_OBJ_NULL || tb->len < 3) {
        return;
    }
    const size_t *outermost = tb->data + tb->len - 3;
    switch (attr) {
        case KT_QSTR_tb_lineno:
            dest[0] = kt_obj_new_small_int((kt_int_t)outermost[1]);
            break;
        case KT_QSTR_tb_lasti:
            dest[0] = kt_obj_new_small_int(-1); // instruction offsets are not kept
            break;
        case KT_QSTR_tb_next:
            dest[0] = inner_frames(tb);
            break;
        case KT_QSTR_tb_frame:
            dest[0] = new_info(&kt_type_frame, outermost);
            break;
        default:
            break;
    }
}

void frame_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const frame_info_t *f = info(self);
    kt_printf(print, "<frame at %p, file '%q', line %u, code %q>", KT_OBJ_TO_PTR(self), f->file, (unsigned)f->line,
              f->name);
}

void frame_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    const frame_info_t *f = info(self);
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    switch (attr) {
        case KT_QSTR_f_lineno:
            dest[0] = kt_obj_new_small_int((kt_int_t)f->line);
            break;
        case KT_QSTR_f_code: {
            size_t entry[3] = {f->file, f->line, f->name};
            dest[0] = new_info(&kt_type_frame_code, entry);
            break;
        }
        case KT_QSTR_f_back:
        case KT_QSTR_f_globals:
        case KT_QSTR_f_locals:
            dest[0] = kt_const_none; // the frame is gone; only its place is known
            break;
        default:
            break;
    }
}

void code_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const frame_info_t *c = info(self);
    kt_printf(print, "<code object %q at %p, file \"%q\">", c->name, KT_OBJ_TO_PTR(self), c->file);
}

void code_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    const frame_info_t *c = info(self);
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    if (attr == KT_QSTR_co_filename) {
        dest[0] = kt_obj_new_qstr(c->file);
    } else if (attr == KT_QSTR_co_name || attr == KT_QSTR_co_qualname) {
        dest[0] = kt_obj_new_qstr(c->name);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_frame, KT_QSTR_frame, KT_TYPE_FLAG_NONE, print, frame_print, attr, frame_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_frame_code, KT_QSTR_code, KT_TYPE_FLAG_NONE, print, code_print, attr, code_attr);

KT_DEFINE_CONST_OBJ_TYPE(kt_type_traceback, KT_QSTR_traceback, KT_TYPE_FLAG_NONE, print, traceback_print, attr,
                         traceback_attr);
