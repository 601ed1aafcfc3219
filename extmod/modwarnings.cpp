// warnings: warn(message, category=Warning) under one action for the whole program, set by
// simplefilter and kept in the interpreter state: "error" raises the warning, "ignore" drops
// it, "always" prints every occurrence, and "default", "module" and "once" print each distinct
// (category, message) once. Printed warnings go to the console as "Category: message".

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

// Fingerprints of the warnings already shown (in the state record, so each run starts with
// none); the oldest is forgotten first. They are plain numbers, not roots of the collector.
constexpr size_t shown_capacity = KT_WARNINGS_SHOWN_SIZE;

// Setting the count to zero is enough: first_time compares just the slots below the count, so old
// numbers may stay in the array without being matched. Leaving a catch_warnings block does not
// come through here.
void forget_shown() { KT_STATE_VM(warnings_shown_count) = 0; }

// FNV-1a over the message bytes, with the category's name mixed into the starting value so that
// the same text under two category names starts from different hashes. The name is used, not the
// type's address, so two categories with the same name share fingerprints. Empty text gives just
// the starting value.
uint32_t fingerprint(const kt_obj_type_t *category, const char *text, size_t len) {
    uint32_t h = 2166136261u ^ category->name;
    for (size_t i = 0; i < len; i++) {
        // The cast keeps a byte such as 0xC3 as 195; a signed char would extend its sign into the
        // upper bits and make the hash depend on the platform. The product wraps modulo 2**32, as
        // the hash intends.
        h = (h ^ (uint8_t)text[i]) * 16777619u;
    }
    return h;
}

// Tests and records in one step: a new fingerprint is stored and gives true, a known one gives
// false and changes nothing. Call it once per warning, since a second call with the same number
// answers false.
bool first_time(uint32_t print_id) {
    uint32_t *shown = KT_STATE_VM(warnings_shown);
    size_t &count = KT_STATE_VM(warnings_shown_count);
    // The count goes on rising past the capacity, so it is capped here to the number of slots that
    // hold a fingerprint.
    size_t n = count < shown_capacity ? count : shown_capacity;
    for (size_t i = 0; i < n; i++) {
        if (shown[i] == print_id) {
            return false;
        }
    }
    // The slots form a ring. With a capacity of 4, the fifth fingerprint finds count 4 and goes to
    // slot 0, over the oldest, and the sixth goes to slot 1.
    shown[count % shown_capacity] = print_id;
    count++;
    return true;
}

// An omitted category and an explicit None both mean Warning; anything else has to be a type
// derived from Warning, or TypeError is raised.
const kt_obj_type_t *category_arg(kt_obj_t category) {
    if (category == KT_OBJ_NULL || category == kt_const_none) {
        return &kt_type_Warning;
    }
    // The type test has to come first: the cast in the second test is valid only for an object
    // that is a type.
    if (!kt_obj_is_type(category) ||
        !kt_obj_type_is_subclass_fast((const kt_obj_type_t *)KT_OBJ_TO_PTR(category), &kt_type_Warning)) {
        kt_raise_TypeError(KT_ERROR_TEXT("category must be a Warning subclass"));
    }
    return (const kt_obj_type_t *)KT_OBJ_TO_PTR(category);
}

kt_obj_t warnings_warn(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_message, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_category, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stacklevel, KT_ARG_INT, {.u_int = 1}},
    };
    // The parser fills the values in the order of the table above. The stacklevel in vals[2] is
    // accepted but not used.
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t message = vals[0].u_obj;
    // A Warning instance is its own category and message.
    bool is_instance = kt_obj_is_exception_instance(message) && kt_obj_exception_match(message, &kt_type_Warning);
    // With a Warning instance as message the category argument is not looked at, so even an
    // unsuitable one raises nothing.
    const kt_obj_type_t *category = is_instance ? kt_obj_get_type(message) : category_arg(vals[1].u_obj);
    kt_warnings_action_t action = KT_STATE_THREAD(warnings_action);
    // This comes after the category check, so a bad category raises even under "ignore". The
    // message is not formatted and not recorded as shown.
    if (action == WARNINGS_IGNORE) {
        return kt_const_none;
    }
    if (action == WARNINGS_ERROR) {
        // An instance is raised as it is, keeping its own arguments; any other message becomes the
        // single argument of a new exception of the category.
        nlr_raise(is_instance ? message : kt_obj_new_exception_arg1(category, message));
    }
    vstr_t vstr;
    kt_print_t print;
    // The message is rendered into memory before any output because the fingerprint needs its
    // text. Different objects with the same str() text therefore count as the same message.
    vstr_init_print(&vstr, 32, &print);
    kt_obj_print_helper(&print, message, PRINT_STR);
    // Under "always" the short circuit skips first_time, so those warnings leave no fingerprint
    // behind. The remaining actions share this one test.
    if (action != WARNINGS_ALWAYS && !first_time(fingerprint(category, vstr.buf, vstr.len))) {
        return kt_const_none;
    }
    // The length is passed explicitly because nothing here puts a terminating zero after the text.
    kt_printf(&kt_plat_print, "%q: %.*s\n", (qstr)category->name, (int)vstr.len, vstr.buf);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(warnings_warn_obj, 1, warnings_warn);

struct action_name_t {
    const char *name;
    kt_warnings_action_t action;
};

constinit const action_name_t action_names[] = {
    {"default", WARNINGS_DEFAULT}, {"error", WARNINGS_ERROR}, {"ignore", WARNINGS_IGNORE},
    {"always", WARNINGS_ALWAYS},   {"module", WARNINGS_MODULE}, {"once", WARNINGS_ONCE},
};

// The match is exact and case-sensitive: "error" is found, "Error" raises ValueError.
kt_warnings_action_t action_arg(kt_obj_t action) {
    const char *name = kt_obj_str_get_str(action);
    for (const action_name_t &a : action_names) {
        if (std::strcmp(name, a.name) == 0) {
            return a.action;
        }
    }
    kt_raise_ValueError_varg(KT_ERROR_TEXT("invalid action: '%s'"), name);
}

// simplefilter(action, category=Warning, lineno=0, append=False): the action applies to every
// category here; the other arguments are checked and otherwise accepted.
kt_obj_t warnings_simplefilter(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_action, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_category, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_lineno, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_append, KT_ARG_BOOL, {.u_bool = false}},
    };
    kt_arg_val_t vals[4];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_warnings_action_t action = action_arg(vals[0].u_obj);
    // Called just for its TypeError; the result is dropped. Both checks run before the state is
    // written, so a bad argument leaves the old action and fingerprints in place.
    category_arg(vals[1].u_obj);
    KT_STATE_THREAD(warnings_action) = action;
    // Without this, a warning shown before the call would stay silent under the new filter.
    forget_shown();
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(warnings_simplefilter_obj, 1, warnings_simplefilter);

kt_obj_t warnings_resetwarnings() {
    KT_STATE_THREAD(warnings_action) = WARNINGS_DEFAULT;
    forget_shown();
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_0(warnings_resetwarnings_obj, warnings_resetwarnings);

// catch_warnings(): a context manager that puts the action back as it found it.
struct catch_warnings_t {
    // Has to stay the first member, since object pointers are cast to and from this struct.
    kt_obj_base_t base;
    kt_warnings_action_t saved;
};

} // namespace

// Declared ahead of its definition because the methods below need its address for their type
// check, while the definition needs the table of those methods.
extern const kt_obj_type_t warnings_catch_warnings_type;

namespace {

kt_obj_t catch_warnings_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_record, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[1];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    if (vals[0].u_bool) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("record=True is not supported"));
    }
    catch_warnings_t *c = kt_obj_malloc(catch_warnings_t, type);
    // Gives saved a valid value from the start, so calling __exit__ without __enter__ restores the
    // action found at construction.
    c->saved = KT_STATE_THREAD(warnings_action);
    return KT_OBJ_FROM_PTR(c);
}

// Saves again, so the action at entry counts, not the one at construction: after c =
// catch_warnings() and simplefilter("ignore"), leaving "with c" restores "ignore". It returns
// None, which is what "as" binds.
kt_obj_t catch_warnings_enter(kt_obj_t self) {
    catch_warnings_t *c =
        (catch_warnings_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &warnings_catch_warnings_type));
    c->saved = KT_STATE_THREAD(warnings_action);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(catch_warnings_enter_obj, catch_warnings_enter);

// The exception arguments are not read, and the None result lets an exception from the with body
// carry on. Fingerprints recorded inside the block remain.
kt_obj_t catch_warnings_exit(size_t n_args, const kt_obj_t *args) {
    catch_warnings_t *c = (catch_warnings_t *)KT_OBJ_TO_PTR(
        kt_obj_cast_to_native_base_or_raise(args[0], &warnings_catch_warnings_type));
    KT_STATE_THREAD(warnings_action) = c->saved;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(catch_warnings_exit_obj, 1, 4, catch_warnings_exit);

KT_CONSTINIT const kt_rom_map_elem_t catch_warnings_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&catch_warnings_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&catch_warnings_exit_obj)},
};
KT_DEFINE_CONST_DICT(catch_warnings_locals_dict, catch_warnings_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(warnings_catch_warnings_type, KT_QSTR_catch_warnings, KT_TYPE_FLAG_NONE, make_new,
                         catch_warnings_make_new, locals_dict, &catch_warnings_locals_dict);

namespace {

KT_CONSTINIT const kt_rom_map_elem_t warnings_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_warnings)},
    {KT_ROM_QSTR(KT_QSTR_warn), KT_ROM_PTR(&warnings_warn_obj)},
    {KT_ROM_QSTR(KT_QSTR_simplefilter), KT_ROM_PTR(&warnings_simplefilter_obj)},
    {KT_ROM_QSTR(KT_QSTR_resetwarnings), KT_ROM_PTR(&warnings_resetwarnings_obj)},
    {KT_ROM_QSTR(KT_QSTR_catch_warnings), KT_ROM_PTR(&warnings_catch_warnings_type)},
};
KT_DEFINE_CONST_DICT(warnings_module_globals, warnings_module_globals_table);

} // namespace

// In C++ a const object at namespace scope has internal linkage unless it was declared extern
// first; this declaration makes the record reachable from other source files.
extern const kt_obj_module_t warnings_module;
KT_DEFINE_CONST_MODULE(warnings_module, warnings_module_globals);
KT_REGISTER_MODULE(KT_QSTR_warnings, warnings_module);
