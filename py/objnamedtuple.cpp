// collections.namedtuple: tuple types whose items are also fields by name.

#include "py/objnamedtuple.h"

#include <cstdio>
#include <cstring>

#include "py/argcheck.h"
#include "py/lexer.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Builds tuple types whose items can also be read by field name. The namedtuple function
// normalises and checks the names, has kt_obj_new_namedtuple_type create a type record with the
// names stored behind it, then fills that type's _field_defaults dict in place. An instance is
// laid out as a plain tuple, so the tuple operations serve it unchanged and a name is resolved by
// finding its index in the type's field list. Casts to the named tuple type are unchecked, so
// methods that may run on a subclass instance fetch the tuple it holds first.
const kt_obj_namedtuple_type_t *nt_type(kt_obj_t o) {
    return (const kt_obj_namedtuple_type_t *)kt_obj_get_type(o);
}

// The index of the field named attr, or -1.
kt_int_t field_index(const kt_obj_namedtuple_type_t *type, qstr attr) {
    // Names are compared as qstr values without reading their text. The scan is linear, so a
    // lookup costs more the later the field stands.
    for (size_t i = 0; i < type->n_fields; ++i) {
        if (type->fields[i] == attr) {
            return (kt_int_t)i;
        }
    }
    return -1;
}

void namedtuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    // kind is ignored, so str and repr start with the same type name.
    kt_printf(print, "%q", (qstr)kt_obj_get_type(self)->name);
    kt_obj_attrtuple_print_helper(print, nt_type(self)->fields, (kt_obj_tuple_t *)KT_OBJ_TO_PTR(self));
}

void namedtuple_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // A load arrives with dest[0] null. Anything else marks a store or delete, and leaving dest
    // untouched means it is not carried out.
    if (dest[0] != KT_OBJ_NULL) {
        return; // fields are read-only
    }
    kt_int_t i = field_index(nt_type(self), attr);
    // Fields are tried before the namespace, so a field called count hides the tuple method of
    // that name.
    if (i >= 0) {
        dest[0] = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(self))->items[i];
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the tuple methods
    }
}

// The defaults of the type (field name to value), kept in its namespace as _field_defaults.
kt_obj_t field_defaults(const kt_obj_type_t *type) {
    // The type must already have its locals_dict slot set. A dict found here is the type's own, so
    // storing into it changes the defaults; the empty fallback is not entered in the type.
    kt_obj_t d = kt_obj_dict_get(KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(type, locals_dict)),
                                 kt_obj_new_qstr(KT_QSTR__field_defaults));
    return d == KT_OBJ_NULL ? kt_obj_new_dict(0) : d;
}

kt_obj_t namedtuple_make_new(const kt_obj_type_t *type_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_namedtuple_type_t *type = (const kt_obj_namedtuple_type_t *)type_in;
    size_t n = type->n_fields;
    // Only a surplus is refused here. Too few positional arguments are not yet an error, because
    // keywords and defaults may still fill the rest.
    if (n_args > n) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("function takes %d positional arguments but %d were given"), (int)n,
                                (int)n_args);
    }
    // The loops below read a null item as a field not given yet, so they depend on the items
    // starting out null.
    kt_obj_tuple_t *t = kt_obj_malloc_var(kt_obj_tuple_t, kt_obj_t, n, type_in);
    t->len = n;
    for (size_t i = 0; i < n_args; ++i) {
        t->items[i] = args[i];
    }
    for (size_t k = 0; k < n_kw; ++k) {
        // Keywords follow the positional arguments as key, value pairs. With n_args 1, the pair
        // for k = 1 has its key at args[3] and its value at args[4].
        kt_obj_t key = args[n_args + 2 * k];
        kt_int_t i = kt_obj_is_qstr(key) ? field_index(type, kt_obj_qstr_value(key)) : -1;
        if (i < 0) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"),
                                    kt_obj_is_qstr(key) ? kt_obj_qstr_value(key) : (qstr)KT_QSTR_);
        }
        // The field was already filled, either by position or by an earlier keyword.
        if (t->items[i] != KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("function got multiple values for argument '%q'"),
                                    kt_obj_qstr_value(key));
        }
        t->items[i] = args[n_args + 2 * k + 1];
    }
    // The defaults are fetched at the first gap, so a call that gives every field never looks them
    // up. With fields x and y and a default of 0 for y, a call with 1 leaves items[1] null and the
    // loop puts 0 there; a call with nothing raises for x.
    kt_obj_t defaults = KT_OBJ_NULL;
    for (size_t i = 0; i < n; ++i) {
        if (t->items[i] == KT_OBJ_NULL) {
            defaults = defaults == KT_OBJ_NULL ? field_defaults(type_in) : defaults;
            t->items[i] = kt_obj_dict_get(defaults, kt_obj_new_qstr(type->fields[i]));
            if (t->items[i] == KT_OBJ_NULL) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("missing required argument '%q'"), type->fields[i]);
            }
        }
    }
    return KT_OBJ_FROM_PTR(t);
}

// The named tuple a method works on: self, or the one an instance of a subclass holds.
kt_obj_t self_tuple(kt_obj_t self) { return kt_obj_native_of(self); }

// The fields by name, in field order.
kt_obj_t namedtuple_asdict(kt_obj_t self) {
    // self may be an instance of a subclass, whose own type is not a named tuple record. The type
    // and items must both come from the tuple it holds.
    kt_obj_t t = self_tuple(self);
    const kt_obj_namedtuple_type_t *type = nt_type(t);
    const kt_obj_t *items = ((const kt_obj_tuple_t *)KT_OBJ_TO_PTR(t))->items;
    kt_obj_t d = kt_obj_new_dict(type->n_fields);
    for (size_t i = 0; i < type->n_fields; ++i) {
        kt_obj_dict_store(d, kt_obj_new_qstr(type->fields[i]), items[i]);
    }
    return d;
}
KT_DEFINE_CONST_FUN_OBJ_1(namedtuple_asdict_obj, namedtuple_asdict);

// A new tuple of self's class with the fields given by keyword replaced.
kt_obj_t namedtuple_replace(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // self is counted in n_args, so 1 means that no other positional argument was given.
    if (n_args != 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("_replace() takes keyword arguments only"));
    }
    kt_obj_t t = self_tuple(args[0]);
    const kt_obj_namedtuple_type_t *type = nt_type(t);
    // Replacements go into a scratch tuple, which keeps self unchanged and lays the values out as
    // the positional arguments for the call below.
    kt_obj_t items = kt_obj_new_tuple(type->n_fields, ((const kt_obj_tuple_t *)KT_OBJ_TO_PTR(t))->items);
    kt_obj_t *values = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(items))->items;
    // alloc is the number of slots in the table, not of entries, so empty slots have to be
    // skipped.
    for (size_t k = 0; k < kw_args->alloc; ++k) {
        if (!kt_map_slot_is_filled(kw_args, k)) {
            continue;
        }
        kt_obj_t key = kw_args->table[k].key;
        kt_int_t i = kt_obj_is_qstr(key) ? field_index(type, kt_obj_qstr_value(key)) : -1;
        if (i < 0) {
            kt_raise_ValueError_varg(KT_ERROR_TEXT("got an unexpected field name '%q'"),
                                     kt_obj_is_qstr(key) ? kt_obj_qstr_value(key) : (qstr)KT_QSTR_);
        }
        values[i] = kw_args->table[k].value;
    }
    // The class comes from args[0] rather than from the tuple it holds, so replacing a field of a
    // subclass instance calls the subclass again.
    return kt_call_function_n_kw(KT_OBJ_FROM_PTR(kt_obj_get_type(args[0])), type->n_fields, 0, values);
}
KT_DEFINE_CONST_FUN_OBJ_KW(namedtuple_replace_obj, 1, namedtuple_replace);

// A class method: a new tuple of the class from the items of an iterable.
kt_obj_t namedtuple_make(kt_obj_t cls, kt_obj_t iterable) {
    // Going through tuple gives a count and an array for any iterable. The count is not compared
    // with the fields here; for a named tuple type the constructor refuses a surplus and fills
    // gaps from the defaults.
    kt_obj_t items = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_tuple), iterable);
    size_t n;
    kt_obj_t *values;
    kt_obj_tuple_get(items, &n, &values);
    return kt_call_function_n_kw(cls, n, 0, values);
}
KT_DEFINE_CONST_FUN_OBJ_2(namedtuple_make_fun_obj, namedtuple_make);
KT_CONSTINIT const kt_obj_static_class_method_t namedtuple_make_obj = {{&kt_type_classmethod},
                                                                     KT_ROM_PTR(&namedtuple_make_fun_obj)};

// The object must be a string already; name_of converts other objects before coming here.
qstr field_name(kt_obj_t o) {
    if (kt_obj_is_qstr(o)) {
        return kt_obj_qstr_value(o);
    }
    size_t len;
    const char *text = kt_obj_str_get_data(o, &len);
    return qstr_from_strn(text, len);
}

// The field names of a string: words separated by spaces or commas.
kt_obj_t split_field_names(kt_obj_t text_in) {
    size_t len;
    const char *text = kt_obj_str_get_data(text_in, &len);
    kt_obj_t names = kt_obj_new_list(0, nullptr);
    size_t i = 0;
    // Skips a run of separators, then takes a run of other characters. For "x, y" the first pass
    // takes x from index 0, and the second skips indexes 1 and 2 and takes y from index 3.
    while (i < len) {
        while (i < len && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        size_t start = i;
        while (i < len && !(text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        // Trailing separators leave i equal to start, so they add no empty name.
        if (i > start) {
            kt_obj_list_append(names, kt_obj_new_qstr(qstr_from_strn(text + start, i - start)));
        }
    }
    return names;
}

bool is_keyword(qstr name) {
    for (const char *keyword : kt_lexer_keywords) {
        if (std::strcmp(keyword, qstr_str(name)) == 0) {
            // A match on __debug__ is answered with false, so that entry of the lexer's list does
            // not count as a keyword here.
            return std::strcmp(keyword, "__debug__") != 0;
        }
    }
    return false;
}

// Names are given as any objects and taken by their str().
qstr name_of(kt_obj_t o) {
    // A number such as 5 becomes the text "5", which name_fault then refuses as an identifier.
    if (!kt_obj_is_str(o)) {
        o = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_str), o);
    }
    return field_name(o);
}

// Why name cannot be a field or type name, or null when it can.
const compressed_string *name_fault(qstr name, bool is_field) {
    kt_obj_t text = kt_obj_new_qstr(name);
    // This test comes first, so the later ones see identifiers only. The messages returned take
    // the name as their one %q argument, which the caller must supply.
    if (kt_call_function_1(KT_OBJ_FROM_PTR(&kt_str_isidentifier_obj), text) != kt_const_true) {
        return KT_ERROR_TEXT("Type names and field names must be valid identifiers: '%q'");
    }
    if (is_keyword(name)) {
        return KT_ERROR_TEXT("Type names and field names cannot be a keyword: '%q'");
    }
    // The underscore rule is for fields alone, since names such as _fields and _make belong to the
    // type's namespace. A type may itself be called _P.
    if (is_field && qstr_str(name)[0] == '_') {
        return KT_ERROR_TEXT("Field names cannot start with an underscore: '%q'");
    }
    return nullptr;
}

// The field names as qstrs, checked; with rename a bad or repeated name becomes _<index>.
kt_obj_t checked_field_names(qstr type_name, size_t n, const kt_obj_t *items, bool rename) {
    // rename does not rescue a bad type name; it applies to fields alone.
    const compressed_string *fault = name_fault(type_name, false);
    if (fault != nullptr) {
        kt_raise_ValueError_varg(fault, type_name);
    }
    // out points into the new list's items, which are filled in index order. The duplicate search
    // reads just the part below i, where names are already set.
    kt_obj_t names = kt_obj_new_list(n, nullptr);
    size_t n_names;
    kt_obj_t *out;
    kt_obj_list_get(names, &n_names, &out);
    for (size_t i = 0; i < n; ++i) {
        qstr name = name_of(items[i]);
        bool repeated = false;
        // The comparison is with the names as finally stored, after any renaming.
        for (size_t j = 0; j < i && !repeated; ++j) {
            repeated = kt_obj_qstr_value(out[j]) == name;
        }
        fault = name_fault(name, true);
        // With rename, the names a, a, def become a, _1, _2: the second is repeated and the third
        // is a keyword. Without it, a fault is reported ahead of a repetition.
        if (rename && (fault != nullptr || repeated)) {
            char text[16];
            std::snprintf(text, sizeof(text), "_%u", (unsigned)i);
            name = qstr_from_str(text);
        } else if (fault != nullptr) {
            kt_raise_ValueError_varg(fault, name);
        } else if (repeated) {
            kt_raise_ValueError_varg(KT_ERROR_TEXT("Encountered duplicate field name: '%q'"), name);
        }
        out[i] = kt_obj_new_qstr(name);
    }
    return names;
}

// namedtuple(typename, field_names, *, rename=False, defaults=None, module=None): the defaults
// belong to the last fields.
kt_obj_t namedtuple(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_typename, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_field_names, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_rename, KT_ARG_KW_ONLY | KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_defaults, KT_ARG_KW_ONLY | KT_ARG_OBJ, {.u_obj = kt_const_none}},
        {KT_QSTR_module, KT_ARG_KW_ONLY | KT_ARG_OBJ, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // vals follows the order of allowed, so the indexes used below must change along with that
    // table.
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t fields = vals[1].u_obj;
    if (kt_obj_is_qstr(fields) || kt_obj_is_exact_type(fields, &kt_type_str)) {
        fields = split_field_names(fields);
    } else if (!kt_obj_is_exact_type(fields, &kt_type_list) && !kt_obj_is_exact_type(fields, &kt_type_tuple)) {
        // Exact lists and tuples are read in place. Other iterables are drained into a list first,
        // because the checks need an item count and an array.
        fields = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_list), fields);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(fields, &n, &items);
    qstr type_name = name_of(vals[0].u_obj);
    // From here on items points at the checked names rather than the caller's, and these may
    // differ from them after renaming.
    kt_obj_get_array(checked_field_names(type_name, n, items, vals[2].u_bool), &n, &items);
    kt_obj_t type = kt_obj_new_namedtuple_type(type_name, n, items);
    const kt_obj_namedtuple_type_t *nt = (const kt_obj_namedtuple_type_t *)KT_OBJ_TO_PTR(type);
    if (vals[3].u_obj != kt_const_none) {
        // Converting to a tuple gives the count needed to line the values up with the last fields.
        kt_obj_t defaults = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_tuple), vals[3].u_obj);
        size_t n_defaults;
        kt_obj_t *values;
        kt_obj_tuple_get(defaults, &n_defaults, &values);
        if (n_defaults > n) {
            kt_raise_TypeError(KT_ERROR_TEXT("got more default values than field names"));
        }
        // This is the dict the new type already holds, so the stores below reach the constructor
        // without being written back.
        kt_obj_t by_name = field_defaults((const kt_obj_type_t *)nt);
        for (size_t i = 0; i < n_defaults; ++i) {
            // With 3 fields and 2 defaults, the values go to fields[1] and fields[2], and
            // fields[0] stays required.
            kt_obj_dict_store(by_name, kt_obj_new_qstr(nt->fields[n - n_defaults + i]), values[i]);
        }
    }
    return type;
}

} // namespace

// The minimum of 0 positional arguments lets typename and field_names come by keyword; the
// argument parser enforces that they are present.
KT_DEFINE_CONST_FUN_OBJ_KW(kt_collections_namedtuple_obj, 0, namedtuple);

kt_obj_namedtuple_type_t *kt_obj_new_namedtuple_base(size_t n_fields, const kt_obj_t *fields) {
    // One block holds the record and the names after it. Apart from the names and their count, the
    // record is left for the caller to set up.
    kt_obj_namedtuple_type_t *t = (kt_obj_namedtuple_type_t *)m_malloc(
        m_size_add(sizeof(kt_obj_namedtuple_type_t), m_size_mul(n_fields, sizeof(qstr))));
    t->n_fields = n_fields;
    for (size_t i = 0; i < n_fields; ++i) {
        t->fields[i] = field_name(fields[i]);
    }
    return t;
}

kt_obj_t kt_obj_new_namedtuple_type(qstr name, size_t n_fields, const kt_obj_t *fields) {
    kt_obj_namedtuple_type_t *nt = kt_obj_new_namedtuple_base(n_fields, fields);
    kt_obj_full_type_t *t = &nt->base;
    t->base.type = &kt_type_type;
    t->flags = KT_TYPE_FLAG_EQ_ANY_TYPE;
    t->name = (uint16_t)name;
    // Construction, printing and attribute access need the field names and have their own
    // functions. The other operations are the tuple's, which works because the instances have the
    // tuple layout.
    kt_obj_full_type_set_slot(t, KT_SLOT_make_new, {.make_new = namedtuple_make_new});
    kt_obj_full_type_set_slot(t, KT_SLOT_print, {.print = namedtuple_print});
    kt_obj_full_type_set_slot(t, KT_SLOT_unary_op, {.unary_op = kt_obj_tuple_unary_op});
    kt_obj_full_type_set_slot(t, KT_SLOT_binary_op, {.binary_op = kt_obj_tuple_binary_op});
    kt_obj_full_type_set_slot(t, KT_SLOT_attr, {.attr = namedtuple_attr});
    kt_obj_full_type_set_slot(t, KT_SLOT_subscr, {.subscr = kt_obj_tuple_subscr});
    kt_obj_full_type_set_slot(t, KT_SLOT_iter, {.iter = kt_obj_tuple_getiter});
    kt_obj_full_type_set_slot(t, KT_SLOT_parent, {.parent = &kt_type_tuple});
    // Its namespace: the tuple methods, the field names, the defaults and the named-tuple methods.
    kt_obj_t locals = kt_obj_dict_copy(KT_OBJ_FROM_PTR(&kt_tuple_locals_dict));
    // The tuple is made with its items unset and filled from the stored qstrs, so _fields matches
    // the order that field_index searches.
    kt_obj_t names = kt_obj_new_tuple(n_fields, nullptr);
    for (size_t i = 0; i < n_fields; ++i) {
        ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(names))->items[i] = kt_obj_new_qstr(nt->fields[i]);
    }
    kt_obj_dict_store(locals, kt_obj_new_qstr(KT_QSTR__fields), names);
    // Each type gets a fresh dict. It must be present before namedtuple stores defaults, since
    // field_defaults would otherwise hand back a dict that nothing keeps.
    kt_obj_dict_store(locals, kt_obj_new_qstr(KT_QSTR__field_defaults), kt_obj_new_dict(0));
    kt_obj_dict_store(locals, kt_obj_new_qstr(KT_QSTR__asdict), KT_OBJ_FROM_PTR(&namedtuple_asdict_obj));
    kt_obj_dict_store(locals, kt_obj_new_qstr(KT_QSTR__replace), KT_OBJ_FROM_PTR(&namedtuple_replace_obj));
    kt_obj_dict_store(locals, kt_obj_new_qstr(KT_QSTR__make), KT_OBJ_FROM_PTR(&namedtuple_make_obj));
    kt_obj_full_type_set_slot(t, KT_SLOT_locals_dict, {.locals_dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(locals)});
    return KT_OBJ_FROM_PTR(t);
}
