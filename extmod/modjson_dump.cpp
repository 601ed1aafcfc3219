// json.dumps and json.dump: a walk over the document that writes the same text as CPython's
// json for the same options (indent, separators, sort_keys, default, skipkeys, ensure_ascii,
// allow_nan, check_circular). The defaults are the board's: UTF-8 written as it stands, inf
// and nan refused.

#include "extmod/modjson.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/stream.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// ---- What an object is written as ----

enum class json_kind_t { string, null, true_value, false_value, integer, real, array, object, other };

json_kind_t native_kind(kt_obj_t obj) {
    if (obj == kt_const_none) return json_kind_t::null;
    if (obj == kt_const_true) return json_kind_t::true_value;
    if (obj == kt_const_false) return json_kind_t::false_value;
    if (kt_obj_is_str(obj)) return json_kind_t::string;
    if (kt_obj_is_small_int(obj) || kt_obj_is_exact_type(obj, &kt_type_int)) return json_kind_t::integer;
    if (kt_obj_is_float(obj)) return json_kind_t::real;
    if (kt_obj_is_exact_type(obj, &kt_type_list) || kt_obj_is_exact_type(obj, &kt_type_tuple)) {
        return json_kind_t::array;
    }
    if (kt_obj_is_dict_or_ordereddict(obj)) return json_kind_t::object;
    return json_kind_t::other;
}

// The kind of obj; *native receives what the kind's writer reads: obj itself, or the native
// object of an instance of a user subclass (an int subclass is written as its number, a
// dict subclass as its items).
json_kind_t kind_of(kt_obj_t obj, kt_obj_t *native) {
    *native = obj;
    json_kind_t kind = native_kind(obj);
    if (kind != json_kind_t::other || !kt_obj_is_obj(obj) || !kt_obj_is_instance_type(kt_obj_get_type(obj))) {
        return kind;
    }
    const kt_obj_type_t *base = kt_obj_class_native_base(kt_obj_get_type(obj));
    if (base == nullptr) {
        return kind;
    }
    kt_obj_t inner = kt_obj_cast_to_native_base(obj, base);
    kind = native_kind(inner);
    if (kind != json_kind_t::other) {
        *native = inner;
    }
    return kind;
}

// ---- The writer ----

struct writer_t {
    const kt_print_t *out;
    const char *item_separator;
    size_t item_separator_len;
    const char *key_separator;
    size_t key_separator_len;
    const char *indent; // null: everything on one line
    size_t indent_len;
    kt_obj_t default_fn; // None: objects json cannot write are refused
    bool skipkeys;
    bool ensure_ascii;
    bool check_circular;
    bool allow_nan;
    bool sort_keys;
};

// The containers and defaulted objects being written, innermost first: meeting one again
// inside itself would write without end.
struct open_t {
    kt_obj_t obj;
    const open_t *outer;
    size_t count; // entries from the outermost up to this one
};

void put(const writer_t *w, const char *text, size_t len) { w->out->print_strn(w->out->data, text, len); }
void put_str(const writer_t *w, const char *text) { put(w, text, std::strlen(text)); }

open_t enter(const writer_t *w, kt_obj_t obj, const open_t *outer) {
    open_t here = {obj, outer, outer != nullptr ? outer->count + 1 : 1};
    // The bound keeps the chain short to walk and stops a default function that makes a new
    // object each time.
    if (here.count > KT_JSON_MAX_DEPTH) {
        kt_raise_recursion_depth();
    }
    if (w->check_circular) {
        for (const open_t *o = outer; o != nullptr; o = o->outer) {
            if (o->obj == obj) {
                kt_raise_ValueError(KT_ERROR_TEXT("Circular reference detected"));
            }
        }
    }
    return here;
}

// A line break and the indent of the level (nothing on one line).
void put_newline(const writer_t *w, size_t level) {
    if (w->indent == nullptr) {
        return;
    }
    put(w, "\n", 1);
    for (size_t i = 0; i < level; ++i) {
        put(w, w->indent, w->indent_len);
    }
}

// A character a JSON string cannot hold as it stands, in the escape CPython writes for it.
void put_escape(const writer_t *w, unichar c) {
    const char *short_form = nullptr;
    switch (c) {
        case '"': short_form = "\\\""; break;
        case '\\': short_form = "\\\\"; break;
        case '\b': short_form = "\\b"; break;
        case '\f': short_form = "\\f"; break;
        case '\n': short_form = "\\n"; break;
        case '\r': short_form = "\\r"; break;
        case '\t': short_form = "\\t"; break;
        default: break;
    }
    if (short_form != nullptr) {
        put(w, short_form, 2);
    } else if (c >= 0x10000) {
        c -= 0x10000;
        kt_printf(w->out, "\\u%04x\\u%04x", (unsigned)(0xd800 + (c >> 10)), (unsigned)(0xdc00 + (c & 0x3ff)));
    } else {
        kt_printf(w->out, "\\u%04x", (unsigned)c);
    }
}

// Runs of characters that need no escape are written in one piece.
void put_string(const writer_t *w, kt_obj_t str) {
    size_t len;
    const uint8_t *p = (const uint8_t *)kt_obj_str_get_data_no_check(str, &len);
    const uint8_t *end = p + len, *run = p;
    put(w, "\"", 1);
    while (p < end) {
        uint8_t b = *p;
        if (b >= 0x20 && b != '"' && b != '\\' && (b < 0x7f || !w->ensure_ascii)) {
            ++p;
            continue;
        }
        put(w, (const char *)run, (size_t)(p - run));
        if (b < 0x80) {
            put_escape(w, b);
            ++p;
        } else {
            put_escape(w, utf8_get_char(p));
            p = utf8_next_char(p);
        }
        run = p;
    }
    put(w, (const char *)run, (size_t)(end - run));
    put(w, "\"", 1);
}

void put_float(const writer_t *w, kt_obj_t obj) {
    kt_float_t f = kt_obj_float_get(obj);
    if (f == f && f - f == 0) {
        kt_obj_print_helper(w->out, obj, PRINT_REPR);
    } else if (!w->allow_nan) {
        kt_raise_ValueError(KT_ERROR_TEXT("Out of range float values are not JSON compliant"));
    } else {
        put_str(w, f != f ? "NaN" : f > 0 ? "Infinity" : "-Infinity");
    }
}

void put_value(const writer_t *w, kt_obj_t obj, size_t level, const open_t *open);

void put_array(const writer_t *w, kt_obj_t obj, kt_obj_t native, size_t level, const open_t *outer) {
    size_t len;
    kt_obj_t *items;
    kt_obj_get_array(native, &len, &items);
    if (len == 0) {
        put(w, "[]", 2);
        return;
    }
    open_t here = enter(w, obj, outer);
    put(w, "[", 1);
    put_newline(w, level + 1);
    // The length and items are read again each time: a default function may change the list.
    for (size_t i = 0;; ++i) {
        kt_obj_get_array(native, &len, &items);
        if (i >= len) {
            break;
        }
        if (i > 0) {
            put(w, w->item_separator, w->item_separator_len);
            put_newline(w, level + 1);
        }
        put_value(w, items[i], level + 1, &here);
    }
    put_newline(w, level);
    put(w, "]", 1);
}

bool is_key_kind(json_kind_t kind) {
    return kind != json_kind_t::array && kind != json_kind_t::object && kind != json_kind_t::other;
}

// A key of a kind JSON keys have, in its quoted form.
void put_key(const writer_t *w, json_kind_t kind, kt_obj_t native) {
    switch (kind) {
        case json_kind_t::string: put_string(w, native); return;
        case json_kind_t::null: put(w, "\"null\"", 6); return;
        case json_kind_t::true_value: put(w, "\"true\"", 6); return;
        case json_kind_t::false_value: put(w, "\"false\"", 7); return;
        default: break;
    }
    put(w, "\"", 1);
    if (kind == json_kind_t::real) {
        put_float(w, native);
    } else {
        kt_obj_print_helper(w->out, native, PRINT_REPR);
    }
    put(w, "\"", 1);
}

struct members_t {
    const writer_t *w;
    size_t level;
    const open_t *open;
    bool first;
};

// A key is checked before the separator ahead of it is written: a key skipkeys drops leaves
// no separator behind.
void put_member(members_t *m, kt_obj_t key, kt_obj_t value) {
    const writer_t *w = m->w;
    kt_obj_t native;
    json_kind_t kind = kind_of(key, &native);
    if (!is_key_kind(kind)) {
        if (w->skipkeys) {
            return;
        }
        kt_raise_TypeError_varg(KT_ERROR_TEXT("keys must be str, int, float, bool or None, not %q"),
                                (qstr)kt_obj_get_type_qstr(key));
    }
    if (!m->first) {
        put(w, w->item_separator, w->item_separator_len);
        put_newline(w, m->level);
    }
    m->first = false;
    put_key(w, kind, native);
    put(w, w->key_separator, w->key_separator_len);
    put_value(w, value, m->level, m->open);
}

// The items as (key, value) tuples in key order; keys that do not compare raise TypeError.
kt_obj_t sorted_items(kt_obj_dict_t *dict) {
    kt_obj_t items = kt_obj_new_list(0, nullptr);
    size_t cur = 0;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next(dict, &cur)) != nullptr) {
        kt_obj_t pair[2] = {e->key, e->value};
        kt_obj_list_append(items, kt_obj_new_tuple(2, pair));
    }
    kt_obj_list_sort_in_place(items, KT_OBJ_NULL, false);
    return items;
}

void put_object(const writer_t *w, kt_obj_t obj, kt_obj_t native, size_t level, const open_t *outer) {
    kt_obj_dict_t *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(native);
    if (kt_obj_dict_len(native) == 0) {
        put(w, "{}", 2);
        return;
    }
    open_t here = enter(w, obj, outer);
    put(w, "{", 1);
    put_newline(w, level + 1);
    members_t members = {w, level + 1, &here, true};
    if (w->sort_keys) {
        kt_obj_t items = sorted_items(dict);
        size_t n;
        kt_obj_t *pairs;
        kt_obj_list_get(items, &n, &pairs);
        for (size_t i = 0; i < n; ++i) {
            kt_obj_t *pair;
            kt_obj_get_array_fixed_n(pairs[i], 2, &pair);
            put_member(&members, pair[0], pair[1]);
        }
    } else {
        // The entry is copied out before writing: a default function may grow the table.
        size_t cur = 0;
        kt_map_elem_t *e;
        while ((e = kt_dict_iter_next(dict, &cur)) != nullptr) {
            kt_obj_t key = e->key, value = e->value;
            put_member(&members, key, value);
        }
    }
    put_newline(w, level);
    put(w, "}", 1);
}

// An object json cannot write: the default function's result is written in its place.
void put_defaulted(const writer_t *w, kt_obj_t obj, size_t level, const open_t *outer) {
    open_t here = enter(w, obj, outer);
    if (w->default_fn == kt_const_none) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("Object of type %q is not JSON serializable"),
                                (qstr)kt_obj_get_type_qstr(obj));
    }
    put_value(w, kt_call_function_1(w->default_fn, obj), level, &here);
}

void put_value(const writer_t *w, kt_obj_t obj, size_t level, const open_t *open) {
    kt_cstack_check(); // a small stack may run out before the depth bound
    kt_obj_t native;
    switch (kind_of(obj, &native)) {
        case json_kind_t::string: put_string(w, native); break;
        case json_kind_t::null: put(w, "null", 4); break;
        case json_kind_t::true_value: put(w, "true", 4); break;
        case json_kind_t::false_value: put(w, "false", 5); break;
        case json_kind_t::integer: kt_obj_print_helper(w->out, native, PRINT_REPR); break;
        case json_kind_t::real: put_float(w, native); break;
        case json_kind_t::array:
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS); // Ctrl-C ends a long walk
            put_array(w, obj, native, level, open);
            break;
        case json_kind_t::object:
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
            put_object(w, obj, native, level, open);
            break;
        case json_kind_t::other: put_defaulted(w, obj, level, open); break;
    }
}

// ---- Options ----

#define JSON_WRITE_OPTIONS                                                             \
    {KT_QSTR_skipkeys, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},               \
        {KT_QSTR_ensure_ascii, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},       \
        {KT_QSTR_check_circular, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = true}},      \
        {KT_QSTR_allow_nan, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},          \
        {KT_QSTR_indent, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},       \
        {KT_QSTR_separators, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},   \
        {KT_QSTR_default, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},      \
        {KT_QSTR_sort_keys, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}}

enum { OPT_SKIPKEYS, OPT_ENSURE_ASCII, OPT_CHECK_CIRCULAR, OPT_ALLOW_NAN, OPT_INDENT, OPT_SEPARATORS, OPT_DEFAULT,
       OPT_SORT_KEYS, N_OPTIONS };

// A text argument's bytes (a str or an instance of a str subclass), else TypeError.
const char *text_arg(kt_obj_t obj, size_t *len, qstr name) {
    kt_obj_t native;
    if (kind_of(obj, &native) != json_kind_t::string) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be str, not %q"), name, (qstr)kt_obj_get_type_qstr(obj));
    }
    return kt_obj_str_get_data_no_check(native, len);
}

// An int indent is that many spaces (none when not positive); a str is used as it stands.
void set_indent(writer_t *w, kt_obj_t indent, vstr_t *spaces) {
    kt_obj_t native;
    json_kind_t kind = kind_of(indent, &native);
    if (kind == json_kind_t::null) {
        return;
    }
    if (kind == json_kind_t::string) {
        w->indent = kt_obj_str_get_data_no_check(native, &w->indent_len);
        return;
    }
    if (kind != json_kind_t::integer && kind != json_kind_t::true_value && kind != json_kind_t::false_value) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("indent must be None, int or str, not %q"),
                                (qstr)kt_obj_get_type_qstr(indent));
    }
    kt_int_t n = kt_obj_get_int(native);
    vstr_init(spaces, n > 0 ? (size_t)n + 1 : 1);
    for (kt_int_t i = 0; i < n; ++i) {
        vstr_add_byte(spaces, ' ');
    }
    w->indent = vstr_str(spaces);
    w->indent_len = vstr_len(spaces);
}

// With an indent the default item separator loses its space, as lines end after it.
void set_separators(writer_t *w, kt_obj_t separators) {
    if (separators == kt_const_none) {
        w->item_separator = w->indent != nullptr ? "," : ", ";
        w->item_separator_len = std::strlen(w->item_separator);
        w->key_separator = ": ";
        w->key_separator_len = 2;
        return;
    }
    kt_obj_t *pair;
    kt_obj_get_array_fixed_n(separators, 2, &pair);
    w->item_separator = text_arg(pair[0], &w->item_separator_len, KT_QSTR_separators);
    w->key_separator = text_arg(pair[1], &w->key_separator_len, KT_QSTR_separators);
}

void setup_writer(writer_t *w, const kt_print_t *out, const kt_arg_val_t *opt, vstr_t *spaces) {
    *w = {};
    w->out = out;
    w->skipkeys = opt[OPT_SKIPKEYS].u_bool;
    w->ensure_ascii = opt[OPT_ENSURE_ASCII].u_bool;
    w->check_circular = opt[OPT_CHECK_CIRCULAR].u_bool;
    w->allow_nan = opt[OPT_ALLOW_NAN].u_bool;
    w->sort_keys = opt[OPT_SORT_KEYS].u_bool;
    w->default_fn = opt[OPT_DEFAULT].u_obj;
    set_indent(w, opt[OPT_INDENT].u_obj, spaces);
    set_separators(w, opt[OPT_SEPARATORS].u_obj);
}

// ---- Sinks ----

// A stream is written in pieces of this size rather than once per token.
struct stream_sink_t {
    kt_obj_t stream;
    size_t used;
    char bytes[128];
};

void stream_sink_flush(stream_sink_t *sink) {
    kt_stream_write_adaptor(KT_OBJ_TO_PTR(sink->stream), sink->bytes, sink->used);
    sink->used = 0;
}

void stream_sink_write(void *data, const char *text, size_t len) {
    stream_sink_t *sink = (stream_sink_t *)data;
    if (sink->used + len > sizeof(sink->bytes)) {
        stream_sink_flush(sink);
        if (len >= sizeof(sink->bytes)) {
            kt_stream_write_adaptor(KT_OBJ_TO_PTR(sink->stream), text, len);
            return;
        }
    }
    std::memcpy(sink->bytes + sink->used, text, len);
    sink->used += len;
}

// The text grows by half its size at a time: growing by the piece written, as text buffers
// do, copies a large document over and over.
void text_sink_write(void *data, const char *text, size_t len) {
    vstr_t *vstr = (vstr_t *)data;
    if (len > vstr->alloc - vstr->len) {
        vstr_extend(vstr, len > vstr->alloc / 2 ? len : vstr->alloc / 2);
    }
    vstr_add_strn(vstr, text, len);
}

kt_obj_t dumps_text(kt_obj_t obj, const kt_arg_val_t *opt) {
    vstr_t text, spaces;
    vstr_init(&text, 64);
    kt_print_t out = {&text, text_sink_write};
    writer_t w;
    setup_writer(&w, &out, opt, &spaces);
    put_value(&w, obj, 0, nullptr);
    return kt_obj_new_str_from_utf8_vstr(&text);
}

kt_obj_t json_dumps(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        JSON_WRITE_OPTIONS,
    };
    kt_arg_val_t vals[1 + N_OPTIONS];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    return dumps_text(vals[0].u_obj, vals + 1);
}

// A native stream is written as the text is made; any other object with a write method gets
// the whole text in one call.
kt_obj_t json_dump(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fp, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        JSON_WRITE_OPTIONS,
    };
    kt_arg_val_t vals[2 + N_OPTIONS];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t fp = vals[1].u_obj;
    const kt_stream_p_t *stream = kt_get_stream(fp);
    if (stream == nullptr || stream->write == nullptr) {
        kt_obj_t dest[3];
        kt_load_method(fp, KT_QSTR_write, dest);
        dest[2] = dumps_text(vals[0].u_obj, vals + 2);
        kt_call_method_n_kw(1, 0, dest);
        return kt_const_none;
    }
    stream_sink_t sink;
    sink.stream = fp;
    sink.used = 0;
    kt_print_t out = {&sink, stream_sink_write};
    vstr_t spaces;
    writer_t w;
    setup_writer(&w, &out, vals + 2, &spaces);
    put_value(&w, vals[0].u_obj, 0, nullptr);
    stream_sink_flush(&sink);
    return kt_const_none;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_KW(kt_json_dumps_obj, 1, json_dumps);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_json_dump_obj, 2, json_dump);
