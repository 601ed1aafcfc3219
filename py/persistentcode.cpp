// Loading precompiled module files. The file is read one byte at a time through its reader and
// trusted in nothing: the end of the data is never taken for a byte, a count or length is
// never allocated before the bytes it promises have arrived (buffers grow as they fill), and
// the code blocks are verified before the module's code is handed out.

#include "py/persistentcode.h"

#include <cstring>

#include "py/bcverify.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/parsenum.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// The loader's state; the jump callback (first member) closes the reader on the way out.
struct loader_t {
    nlr_jump_callback_node_t node;
    kt_reader_t *reader;
    kt_compiled_module_t *cm;
    kt_reader_mem_t *in_place; // a memory reader whose code blocks stay where they lie, or null
};

void close_reader(nlr_jump_callback_node_t *node) {
    kt_reader_t *reader = ((loader_t *)node)->reader;
    reader->close(reader->data);
}

KT_NORETURN void raise_incompatible() { kt_raise_ValueError(KT_ERROR_TEXT("incompatible .kty file")); }

byte read_byte(loader_t *ld) {
    int c = ld->reader->readbyte(ld->reader->data);
    if (c < 0) {
        raise_incompatible(); // the file ends early
    }
    return (byte)c;
}

// A count or length: at most 32 bits.
size_t read_uint(loader_t *ld) {
    uint64_t v = 0;
    for (int n = 0;; ++n) {
        byte b = read_byte(ld);
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            break;
        }
        if (n == 4) {
            raise_incompatible();
        }
    }
    if (v > 0xffffffffu) {
        raise_incompatible();
    }
    return (size_t)v;
}

// Reads len bytes into a heap block that grows as they arrive, so a false length costs at most
// about twice what the file really holds. Returns the block (exactly len bytes, at least 1).
byte *read_bytes(loader_t *ld, size_t len) {
    size_t alloc = len < 256 ? (len ? len : 1) : 256;
    byte *buf = (byte *)m_malloc(alloc);
    for (size_t i = 0; i < len; ++i) {
        if (i == alloc) {
            size_t grown = alloc * 2 < len ? alloc * 2 : len;
            buf = (byte *)m_realloc(buf, grown);
            alloc = grown;
        }
        buf[i] = read_byte(ld);
    }
    return buf;
}

// The text of a constant into a growing buffer.
void read_text(loader_t *ld, size_t len, vstr_t *vstr) {
    vstr_init(vstr, (len < 64 ? len : 64) + 1);
    for (size_t i = 0; i < len; ++i) {
        vstr_add_byte(vstr, read_byte(ld));
    }
}

// ---- Header ----------------------------------------------------------------------------------

void read_header(loader_t *ld) {
    byte header[4];
    for (byte &b : header) {
        b = read_byte(ld);
    }
    if (header[0] == KT_KTY_MAGIC_PLAIN_KETCH) {
        kt_raise_ValueError(KT_ERROR_TEXT(".kty file is for plain Ketch, not Lodestone; compile it with ketch-compile"));
    }
    if (header[0] != KT_KTY_MAGIC || header[1] != KT_KTY_VERSION) {
        raise_incompatible();
    }
    byte features = header[2];
    byte arch = kt_kty_features_arch(features);
    if (arch != KT_KTY_ARCH_NONE && kt_kty_features_sub_version(features) != KT_KTY_SUB_VERSION) {
        raise_incompatible();
    }
    if (header[3] > KT_KTY_SMALL_INT_BITS) {
        raise_incompatible();
    }
    if (arch != KT_KTY_ARCH_NONE) {
        kt_raise_ValueError(KT_ERROR_TEXT("native code in .kty file is not supported"));
    }
    if (features & KT_KTY_FEATURES_RESERVED_BIT) {
        raise_incompatible();
    }
}

// ---- Tables ----------------------------------------------------------------------------------

// Both tables live in one scanned block: the qstr numbers (rounded up to whole words), then the
// constants. It grows as entries arrive and is re-pointed from the context each time.
struct tables_t {
    byte *block;
    size_t qstr_bytes; // size of the qstr part once all are read
    size_t alloc;      // bytes
};

void tables_reserve(loader_t *ld, tables_t *t, size_t need) {
    if (need > t->alloc) {
        size_t grown = t->alloc < 64 ? 64 : t->alloc * 2;
        while (grown < need) {
            grown *= 2;
        }
        t->block = (byte *)m_realloc(t->block, grown);
        std::memset(t->block + t->alloc, 0, grown - t->alloc);
        t->alloc = grown;
    }
    ld->cm->context->constants.qstr_table = (const uint16_t *)t->block;
    ld->cm->context->constants.obj_table = (const kt_obj_t *)(t->block + t->qstr_bytes);
}

qstr read_qstr(loader_t *ld) {
    size_t v = read_uint(ld);
    if (v & 1) {
        if ((v >> 1) >= KT_QSTR_STATIC_COUNT) {
            raise_incompatible();
        }
        return v >> 1;
    }
    size_t len = v >> 1;
    if (len > KT_MAX_QSTR_LEN) {
        raise_incompatible();
    }
    char text[KT_MAX_QSTR_LEN];
    for (size_t i = 0; i < len; ++i) {
        text[i] = (char)read_byte(ld);
    }
    read_byte(ld); // the terminator
    if (!utf8_check((const uint8_t *)text, len)) {
        raise_incompatible();
    }
    qstr q = qstr_from_strn(text, len);
    if (q > 0xffff) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("too many names for one module"));
    }
    return q;
}

// A constant that is not a tuple.
kt_obj_t read_scalar(loader_t *ld, byte type) {
    switch (type) {
        case KT_PERSISTENT_OBJ_NONE:
            return kt_const_none;
        case KT_PERSISTENT_OBJ_FALSE:
            return kt_const_false;
        case KT_PERSISTENT_OBJ_TRUE:
            return kt_const_true;
        case KT_PERSISTENT_OBJ_ELLIPSIS:
            return kt_const_ellipsis;
        default:
            break;
    }
    size_t len = read_uint(ld);
    if (type == KT_PERSISTENT_OBJ_BYTES && len == 0) {
        read_byte(ld);
        return kt_const_empty_bytes;
    }
    vstr_t vstr;
    read_text(ld, len, &vstr);
    if (type == KT_PERSISTENT_OBJ_STR || type == KT_PERSISTENT_OBJ_BYTES) {
        read_byte(ld); // the terminator
        return type == KT_PERSISTENT_OBJ_STR ? kt_obj_new_str_from_vstr(&vstr) : kt_obj_new_bytes_from_vstr(&vstr);
    }
    kt_obj_t o = type == KT_PERSISTENT_OBJ_INT ? kt_parse_num_integer(vstr.buf, vstr.len, 10, nullptr)
                                               : kt_parse_num_decimal(vstr.buf, vstr.len, type == KT_PERSISTENT_OBJ_COMPLEX,
                                                                      type == KT_PERSISTENT_OBJ_COMPLEX, nullptr);
    vstr_clear(&vstr);
    return o;
}

// Tuples nest without recursion: items collect on a value stack, and a tuple is made once its
// last item is there. Each frame is a tuple still being read.
struct const_stack_t {
    kt_obj_t *values;
    size_t n_values, values_alloc;
    size_t *frames; // pairs: items wanted, index of the first item in values
    size_t n_frames, frames_alloc;
};

void *grow_array(void *p, size_t *alloc, size_t need, size_t elem) {
    if (need <= *alloc) {
        return p;
    }
    size_t n = *alloc < 8 ? 8 : *alloc * 2;
    while (n < need) {
        n *= 2;
    }
    p = m_realloc(p, n * elem);
    *alloc = n;
    return p;
}

void push_value(const_stack_t *s, kt_obj_t o) {
    s->values = (kt_obj_t *)grow_array(s->values, &s->values_alloc, s->n_values + 1, sizeof(kt_obj_t));
    s->values[s->n_values++] = o;
}

kt_obj_t read_constant(loader_t *ld, const_stack_t *s) {
    s->n_values = 0;
    s->n_frames = 0;
    for (;;) {
        byte type = read_byte(ld);
        if (type == KT_PERSISTENT_OBJ_TUPLE) {
            s->frames = (size_t *)grow_array(s->frames, &s->frames_alloc, 2 * s->n_frames + 2, sizeof(size_t));
            s->frames[2 * s->n_frames] = read_uint(ld);
            s->frames[2 * s->n_frames + 1] = s->n_values;
            ++s->n_frames;
        } else {
            push_value(s, read_scalar(ld, type));
        }
        // Close every tuple that is now complete.
        while (s->n_frames > 0) {
            size_t wanted = s->frames[2 * s->n_frames - 2], first = s->frames[2 * s->n_frames - 1];
            if (s->n_values - first < wanted) {
                break;
            }
            kt_obj_t tuple = kt_obj_new_tuple(wanted, s->values + first);
            s->n_values = first;
            --s->n_frames;
            push_value(s, tuple);
        }
        if (s->n_frames == 0) {
            return s->values[0];
        }
    }
}

void read_tables(loader_t *ld) {
    size_t n_qstr = read_uint(ld);
    size_t n_obj = read_uint(ld);
    if (n_qstr == 0 || n_qstr > KT_KTY_MAX_TABLE_ENTRIES || n_obj > KT_KTY_MAX_TABLE_ENTRIES) {
        raise_incompatible(); // entry 0, the source name, is always there
    }
    tables_t t = {nullptr, 0, 0};
    for (size_t i = 0; i < n_qstr; ++i) {
        tables_reserve(ld, &t, (i + 1) * sizeof(uint16_t));
        ((uint16_t *)t.block)[i] = (uint16_t)read_qstr(ld);
    }
    t.qstr_bytes = (n_qstr * sizeof(uint16_t) + 3) & ~(size_t)3;
    tables_reserve(ld, &t, t.qstr_bytes);
    const_stack_t s = {nullptr, 0, 0, nullptr, 0, 0};
    for (size_t i = 0; i < n_obj; ++i) {
        kt_obj_t o = read_constant(ld, &s);
        tables_reserve(ld, &t, t.qstr_bytes + (i + 1) * sizeof(kt_obj_t));
        ((kt_obj_t *)(t.block + t.qstr_bytes))[i] = o;
    }
    m_free(s.values);
    m_free(s.frames);
    ld->cm->n_qstr = n_qstr;
    ld->cm->n_obj = n_obj;
}

// ---- Raw code ----------------------------------------------------------------------------------

// Scope flags from the prelude signature: bit 6 of the n-th continuation byte is flag bit n.
kt_uint_t prelude_flags(const byte *code, size_t len) {
    kt_uint_t flags = 0;
    for (size_t i = 0; i + 1 < len && (code[i] & 0x80) && i < 32; ++i) {
        flags |= (kt_uint_t)((code[i + 1] >> 6) & 1) << i;
    }
    return flags;
}

// A code block whose children are still being read.
struct code_frame_t {
    kt_raw_code_t *rc;
    const byte *code;
    size_t len;
    kt_raw_code_t **children;
    size_t n_children, n_read, children_alloc;
};

struct code_stack_t {
    code_frame_t *frames;
    size_t n, alloc;
};

// A code block of an image in read-only memory is used where it lies: it costs no RAM.
const byte *take_in_place(loader_t *ld, size_t len) {
    kt_reader_mem_t *r = ld->in_place;
    if ((size_t)(r->end - r->cur) < len) {
        raise_incompatible();
    }
    const byte *code = r->cur;
    r->cur += len;
    return code;
}

void read_code_entry(loader_t *ld, code_stack_t *s) {
    size_t kind_len = read_uint(ld);
    if ((kind_len & 3) != KT_KTY_KIND_BYTECODE) {
        raise_incompatible();
    }
    s->frames = (code_frame_t *)grow_array(s->frames, &s->alloc, s->n + 1, sizeof(code_frame_t));
    code_frame_t *f = &s->frames[s->n++];
    std::memset(f, 0, sizeof(*f));
    f->rc = kt_emit_glue_new_raw_code();
    f->len = kind_len >> KT_KTY_KIND_LEN_SHIFT;
    f->code = ld->in_place != nullptr ? take_in_place(ld, f->len) : read_bytes(ld, f->len);
    if (kind_len & KT_KTY_HAS_CHILDREN) {
        f->n_children = read_uint(ld);
        if (f->n_children > KT_KTY_MAX_CHILDREN) {
            raise_incompatible();
        }
    }
}

// Gives the finished block its code and children and hands it to its parent.
kt_raw_code_t *finish_code_entry(code_stack_t *s) {
    code_frame_t f = s->frames[--s->n];
    if (f.children != nullptr && f.children_alloc != f.n_children) {
        f.children = (kt_raw_code_t **)m_realloc(f.children, f.n_children * sizeof(kt_raw_code_t *));
    }
    kt_emit_glue_assign_bytecode(f.rc, f.code, f.len, f.children, f.n_children, prelude_flags(f.code, f.len));
    if (s->n > 0) {
        code_frame_t *parent = &s->frames[s->n - 1];
        parent->children = (kt_raw_code_t **)grow_array(parent->children, &parent->children_alloc, parent->n_read + 1,
                                                         sizeof(kt_raw_code_t *));
        parent->children[parent->n_read++] = f.rc;
    }
    return f.rc;
}

// The tree in pre-order, without recursion: a deep nest of functions costs heap, not stack.
kt_raw_code_t *read_code_tree(loader_t *ld) {
    code_stack_t s = {nullptr, 0, 0};
    read_code_entry(ld, &s);
    for (;;) {
        code_frame_t *top = &s.frames[s.n - 1];
        if (top->n_read < top->n_children) {
            read_code_entry(ld, &s);
            continue;
        }
        kt_raw_code_t *rc = finish_code_entry(&s);
        if (s.n == 0) {
            m_free(s.frames);
            return rc;
        }
    }
}

void verify(loader_t *ld, const kt_raw_code_t *rc) {
    kt_bc_verify_tables_t tables = {&ld->cm->context->constants, ld->cm->n_qstr, ld->cm->n_obj};
    kt_bc_verify_fault_t fault;
    if (!kt_bc_verify(rc, &tables, &fault)) {
        raise_incompatible();
    }
}

void load(kt_reader_t *reader, kt_compiled_module_t *cm, bool in_place) {
    loader_t ld;
    ld.reader = reader;
    ld.cm = cm;
    ld.in_place = in_place ? (kt_reader_mem_t *)reader->data : nullptr;
    cm->rc = nullptr;
    nlr_push_jump_callback(&ld.node, close_reader);
    read_header(&ld);
    read_tables(&ld);
    kt_raw_code_t *rc = read_code_tree(&ld);
    verify(&ld, rc);
    cm->rc = rc; // only verified code is handed out
    nlr_pop_jump_callback(true);
}

} // namespace

void kt_raw_code_load(kt_reader_t *reader, kt_compiled_module_t *cm) { load(reader, cm, false); }

void kt_raw_code_load_file(qstr file_name, kt_compiled_module_t *cm) {
    kt_reader_t reader;
    kt_reader_new_file(&reader, file_name);
    kt_raw_code_load(&reader, cm);
}

void kt_raw_code_load_mem(const uint8_t *buf, size_t len, kt_compiled_module_t *cm) {
    kt_reader_t reader;
    kt_reader_new_mem(&reader, buf, len, 0);
    kt_raw_code_load(&reader, cm);
}

void kt_raw_code_load_rom(const uint8_t *image, size_t len, kt_compiled_module_t *cm) {
    kt_reader_t reader;
    kt_reader_new_mem(&reader, image, len, KT_READER_MEM_ROM);
    load(&reader, cm, true);
}
