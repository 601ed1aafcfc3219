// Runtime start-up, name lookup, raising, import hooks and pending asynchronous events.

#include "py/runtime.h"

#include "py/modsys.h"

#include <cstring>

#include "py/modulecontext.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/qstr.h"
#include "py/stackctrl.h"
#include "supervisor/shared/background_callback.h"

// ---- Start and stop ---------------------------------------------------------------------------

void kt_init() {
    qstr_init();
    KT_STATE_THREAD(kt_pending_exception) = KT_OBJ_NULL;
    kt_recursion_init();
    KT_STATE_THREAD(repr_guard_top) = nullptr;
    KT_STATE_THREAD(running_code_state) = nullptr;
    kt_exceptions_init();
    KT_STATE_VM(kt_optimise_value) = 0;
    ++KT_STATE_VM(namespace_epoch); // classes of an earlier run are gone
    // A zeroed slot has null globals, which cannot match the live globals in kt_load_global, so
    // the first use of each name searches.
    std::memset(KT_STATE_VM(global_cache), 0, sizeof KT_STATE_VM(global_cache));
    std::memset(KT_STATE_VM(member_names), 0, sizeof KT_STATE_VM(member_names)); // no instances yet
    // A run starts with the default warning action and no warning shown yet.
    KT_STATE_THREAD(warnings_action) = WARNINGS_DEFAULT;
    KT_STATE_VM(warnings_shown_count) = 0;

    kt_obj_dict_init(&KT_STATE_VM(kt_loaded_modules_dict), 3);
    kt_obj_dict_init(&KT_STATE_VM(dict_main), 1);
    // load_global_searching remembers a built-in only for globals with this flag; without it the
    // main program would search both dicts at every use of a built-in.
    KT_STATE_VM(dict_main).map.is_namespace = 1;
    kt_obj_dict_store(KT_OBJ_FROM_PTR(&KT_STATE_VM(dict_main)), kt_obj_new_qstr(KT_QSTR___name__),
                      kt_obj_new_qstr(KT_QSTR___main__));
    // Locals and globals are the same dict at module level, which lets kt_load_name skip the
    // locals lookup. kt_locals_set also drops a class body's mapping that an earlier run may have
    // left.
    kt_locals_set(&KT_STATE_VM(dict_main));
    kt_globals_set(&KT_STATE_VM(dict_main));
    // The main program's module is one of the loaded modules, as every import sees it.
    kt_obj_t main_module = kt_module_get_builtin(KT_QSTR___main__, false);
    if (main_module != KT_OBJ_NULL) {
        kt_obj_dict_store(KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_loaded_modules_dict)), kt_obj_new_qstr(KT_QSTR___main__),
                          main_module);
    }
    KT_STATE_VM(kt_module_builtins_override_dict) = nullptr;
    KT_STATE_VM(function_attrs) = nullptr;

    kt_obj_t path_items[1] = {kt_obj_new_qstr(KT_QSTR_)};
    KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_PATH] = kt_obj_new_list(1, path_items);
    KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_STDIN] = KT_OBJ_NULL;
    KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_STDOUT] = KT_OBJ_NULL;
    KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_STDERR] = KT_OBJ_NULL;
    kt_obj_list_init(&KT_STATE_VM(kt_sys_argv_obj), 0);
    kt_exception_reserve_take();
}

void kt_deinit() {}

// ---- Names --------------------------------------------------------------------------------------

namespace {

// A missing name gives KT_OBJ_NULL and does not raise, so callers can go on to the next scope and
// choose the error themselves.
kt_obj_t dict_lookup(kt_obj_dict_t *dict, qstr qst) {
    kt_map_elem_t *e = kt_map_lookup(&dict->map, kt_obj_new_qstr(qst), KT_MAP_LOOKUP);
    return e == nullptr ? KT_OBJ_NULL : e->value;
}

KT_NORETURN void raise_name_error(qstr qst) {
    kt_obj_t exc = kt_obj_new_exception_msg_varg(&kt_type_NameError, KT_ERROR_TEXT("name '%q' is not defined"), qst);
    // The name is also kept as an attribute, so a handler can read it without taking the message
    // apart.
    kt_obj_exception_set_attr(exc, KT_QSTR_name, kt_obj_new_qstr(qst));
    nlr_raise(exc);
}

void dict_delete(kt_obj_dict_t *dict, qstr qst) {
    // The lookup removes the entry and returns null only when there was none, so one search both
    // deletes and detects a missing name.
    if (kt_map_lookup(&dict->map, kt_obj_new_qstr(qst), KT_MAP_LOOKUP_REMOVE_IF_FOUND) == nullptr) {
        raise_name_error(qst);
    }
}

} // namespace

namespace {

// A class body's namespace of a dict subclass answers through its own __getitem__; a missing
// name goes on to the globals.
kt_obj_t mapping_lookup(kt_obj_t mapping, qstr qst) {
    nlr_buf_t nlr;
    // nlr_push returns 0 on the first pass; when the subscript raises, control comes back here
    // with a non-zero result and the catch point already removed. That is why nlr_pop belongs to
    // the normal path alone.
    if (nlr_push(&nlr) == 0) {
        // The third argument picks the operation: the sentinel loads, a value stores
        // (kt_store_name) and KT_OBJ_NULL deletes (kt_delete_name).
        kt_obj_t v = kt_obj_subscr(mapping, kt_obj_new_qstr(qst), KT_OBJ_SENTINEL);
        nlr_pop();
        return v;
    }
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    // Only KeyError, or a class derived from it, means "not here"; an error of another kind from
    // the mapping's own code must reach the program and not turn into a global lookup.
    if (!kt_obj_exception_match(exc, &kt_type_KeyError)) {
        nlr_raise(exc);
    }
    return KT_OBJ_NULL;
}

} // namespace

kt_obj_t kt_load_name(qstr qst) {
    // In a class or exec body the locals differ from the globals and are asked first. A name not
    // found there is looked up as a global, and only that last step raises NameError.
    if (kt_locals_get() != kt_globals_get()) {
        kt_obj_t mapping = kt_locals_mapping_get();
        kt_obj_t v = mapping != KT_OBJ_NULL ? mapping_lookup(mapping, qst) : dict_lookup(kt_locals_get(), qst);
        if (v != KT_OBJ_NULL) {
            return v;
        }
    }
    return kt_load_global(qst);
}

namespace {

// A global name is remembered with the entry that answered it: one in the globals themselves
// stays right while it holds the name (its value is read each time), one among the built-ins
// while the globals, a module's namespace, gain no key and no built-in is rebound.
kt_global_cache_entry_t &global_cache_slot(qstr qst) {
    // The product wraps at 32 bits and its top 5 bits give a slot from 0 to 31: qst 1 gives
    // 0x9E3779B1 and slot 19, qst 2 gives 0x3C6EF362 and slot 7. Names that share a slot overwrite
    // each other, so a reader must compare c.q first.
    return KT_STATE_VM(global_cache)[((uint32_t)qst * 0x9E3779B1u) >> 27];
}

// Tests the address against the table as it is now. A table that has grown may have moved, and an
// entry pointer kept from before must not be followed until this holds.
bool entry_in(const kt_map_t *map, const kt_map_elem_t *e) { return e >= map->table && e < map->table + map->alloc; }

kt_obj_t load_global_searching(qstr qst, kt_global_cache_entry_t &c) {
    kt_map_t *globals = &kt_globals_get()->map;
    kt_obj_t key = kt_obj_new_qstr(qst);
    // Read before the searches, so that a namespace change during them shows as a different epoch
    // below and the result is not remembered.
    uint32_t epoch = KT_STATE_VM(namespace_epoch);
    kt_map_elem_t *e = kt_map_lookup(globals, key, KT_MAP_LOOKUP);
    if (e != nullptr) {
        // A hit on this entry is checked by its key and not by the epoch, so new names added to
        // the globals elsewhere do not spoil it.
        c = {globals, e, epoch, (uint32_t)qst};
        return e->value;
    }
    kt_obj_dict_t *override = KT_STATE_VM(kt_module_builtins_override_dict);
    if (override != nullptr) {
        // A value found in the override dict is returned without filling the slot: kt_load_global
        // accepts only entries in the globals or the built-in table.
        kt_obj_t v = dict_lookup(override, qst);
        if (v != KT_OBJ_NULL) {
            return v;
        }
    }
    e = kt_map_lookup(&kt_builtins_dict_obj.map, key, KT_MAP_LOOKUP);
    if (e != nullptr) {
        // Remembering a built-in also claims that the globals lack the name. That can be relied on
        // later only if the globals are a namespace, whose new keys change the epoch, and no
        // override could answer first.
        if (globals->is_namespace && override == nullptr && KT_STATE_VM(namespace_epoch) == epoch) {
            c = {globals, e, epoch, (uint32_t)qst};
        }
        return e->value;
    }
    raise_name_error(qst);
}

} // namespace

kt_obj_t kt_load_global(qstr qst) {
    kt_global_cache_entry_t &c = global_cache_slot(qst);
    const kt_map_t *globals = &kt_globals_get()->map;
    // The entry is looked into only once it is known to lie in a live table.
    if (c.q == qst && c.globals == globals) {
        // The key is compared again because the name may have been deleted and its place taken by
        // another. The value is read through the entry, so a plain rebinding of the global is seen
        // at once.
        if (entry_in(globals, c.found) && c.found->key == kt_obj_new_qstr(qst)) {
            return c.found->value;
        }
        // Reached when the entry is not a live global of this name. If the epoch has moved, the
        // globals may now hide the built-in, so the full search decides and refills the slot.
        if (c.epoch == KT_STATE_VM(namespace_epoch) && KT_STATE_VM(kt_module_builtins_override_dict) == nullptr &&
            entry_in(&kt_builtins_dict_obj.map, c.found)) {
            return c.found->value; // a built-in the globals do not hide
        }
    }
    return load_global_searching(qst, c);
}

kt_obj_t kt_load_build_class() {
    kt_obj_dict_t *override = KT_STATE_VM(kt_module_builtins_override_dict);
    // The override dict is asked before the built-ins, as for other names, so a program can
    // replace how classes are built.
    if (override != nullptr) {
        kt_obj_t v = dict_lookup(override, KT_QSTR___build_class__);
        if (v != KT_OBJ_NULL) {
            return v;
        }
    }
    kt_obj_t v = dict_lookup(&kt_builtins_dict_obj, KT_QSTR___build_class__);
    if (v == KT_OBJ_NULL) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("class definitions are not supported yet"));
    }
    return v;
}

void kt_store_name(qstr qst, kt_obj_t obj) {
    kt_obj_t mapping = kt_locals_mapping_get();
    if (mapping != KT_OBJ_NULL) {
        // The store goes through the mapping's own subscript and not into the dict it holds, so an
        // overridden __setitem__ sees each name the class body binds.
        kt_obj_subscr(mapping, kt_obj_new_qstr(qst), obj);
        return;
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(kt_locals_get()), kt_obj_new_qstr(qst), obj);
}

void kt_store_global(qstr qst, kt_obj_t obj) {
    kt_obj_dict_store(KT_OBJ_FROM_PTR(kt_globals_get()), kt_obj_new_qstr(qst), obj);
}

void kt_delete_name(qstr qst) {
    kt_obj_t mapping = kt_locals_mapping_get();
    if (mapping != KT_OBJ_NULL) {
        // An exception from the mapping travels on as it is; NameError comes only from the plain
        // dict path below.
        kt_obj_subscr(mapping, kt_obj_new_qstr(qst), KT_OBJ_NULL);
        return;
    }
    dict_delete(kt_locals_get(), qst);
}

void kt_delete_global(qstr qst) { dict_delete(kt_globals_get(), qst); }

// ---- Raising ------------------------------------------------------------------------------------

kt_obj_t kt_make_raise_obj(kt_obj_t o) {
    // Classes are tested before instances: a class is called with no arguments to make the
    // exception, while an existing instance is passed on with its identity and traceback kept.
    if (kt_obj_is_exception_type(o)) {
        // A class's __new__ may return anything: only an exception may travel on.
        kt_obj_t exc = kt_call_function_0(o);
        if (!kt_obj_is_exception_instance(exc)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("calling %q should have returned an instance of BaseException, not %s"),
                                    (qstr)((const kt_obj_type_t *)KT_OBJ_TO_PTR(o))->name, kt_obj_get_type_str(exc));
        }
        return exc;
    }
    if (kt_obj_is_exception_instance(o)) {
        return o;
    }
    // Returned, not raised: the caller raises it like any other result.
    return kt_obj_new_exception_msg(&kt_type_TypeError, KT_ERROR_TEXT("exceptions must derive from BaseException"));
}

// ---- Import hooks -------------------------------------------------------------------------------

kt_obj_t kt_import_name(qstr name, kt_obj_t fromlist, kt_obj_t level) {
    // The argument order is that of __import__: name, globals, locals, fromlist, level. Locals are
    // passed as None.
    kt_obj_t args[5] = {kt_obj_new_qstr(name), KT_OBJ_FROM_PTR(kt_globals_get()), kt_const_none, fromlist, level};
    kt_obj_dict_t *override = KT_STATE_VM(kt_module_builtins_override_dict);
    // Looked up at each import, so a replaced __import__ takes effect from the next import
    // statement on.
    kt_obj_t import = override == nullptr ? KT_OBJ_NULL : dict_lookup(override, KT_QSTR___import__);
    if (import == KT_OBJ_NULL) {
        import = dict_lookup(&kt_builtins_dict_obj, KT_QSTR___import__);
    }
    if (import == KT_OBJ_NULL) {
        kt_raise_msg_varg(&kt_type_ModuleNotFoundError, KT_ERROR_TEXT("No module named '%q'"), name);
    }
    return kt_call_function_n_kw(import, 5, 0, args);
}

kt_obj_t kt_import_from(kt_obj_t module, qstr name) {
    kt_obj_t dest[2];
    kt_load_method_maybe(module, name, dest);
    // A filled second slot means a function in dest[0] with its self in dest[1]; the two are
    // joined into one bound method, since the import must yield a single value.
    if (dest[1] != KT_OBJ_NULL) {
        return kt_obj_new_bound_meth(dest[0], dest[1]);
    }
    if (dest[0] != KT_OBJ_NULL) {
        return dest[0];
    }
    // A submodule of a package that has not been imported yet.
    kt_obj_t path[2];
    kt_load_method_maybe(module, KT_QSTR___path__, path);
    // Only a package has __path__, so for a plain module a missing name goes straight to the
    // ImportError.
    if (path[0] != KT_OBJ_NULL) {
        kt_obj_t pkg_name = kt_load_attr(module, KT_QSTR___name__);
        size_t pkg_len;
        const char *pkg = kt_obj_str_get_data(pkg_name, &pkg_len);
        size_t sub_len = qstr_len(name);
        char buf[KT_MAX_QSTR_LEN + 1];
        // The dotted name must fit in a qstr: "a.b" and "c" need 3 + 1 + 1 = 5 of the 255 bytes. A
        // longer one skips the import and raises ImportError. No terminator is written, because
        // the length is passed along.
        if (pkg_len + 1 + sub_len <= KT_MAX_QSTR_LEN) {
            std::memcpy(buf, pkg, pkg_len);
            buf[pkg_len] = '.';
            std::memcpy(buf + pkg_len + 1, qstr_str(name), sub_len);
            qstr full = qstr_from_strn(buf, pkg_len + 1 + sub_len);
            // A true fromlist makes __import__ return the submodule itself; with an empty one,
            // "a.b" would give the top package a. Level 0 asks for an absolute import, as the name
            // is already complete.
            return kt_import_name(full, kt_const_true, kt_obj_new_small_int(0));
        }
    }
    kt_raise_msg_varg(&kt_type_ImportError, KT_ERROR_TEXT("cannot import name %q"), name);
}

namespace {

// The names import * takes: a module's globals, or the namespace dict of any other object
// that has one (sys.modules and __import__ may hand over anything).
kt_map_t *import_all_names(kt_obj_t source) {
    if (kt_obj_is_exact_type(source, &kt_type_module)) {
        return &((kt_obj_module_t *)KT_OBJ_TO_PTR(source))->globals->map;
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(source, KT_QSTR___dict__, dest);
    // A filled dest[1] means that __dict__ turned out to be a method, which holds no names, so it
    // is refused like a missing one.
    if (dest[0] == KT_OBJ_NULL || dest[1] != KT_OBJ_NULL || !kt_obj_is_dict_or_ordereddict(dest[0])) {
        kt_raise_msg(&kt_type_ImportError, KT_ERROR_TEXT("from-import-* object has no __dict__ and no __all__"));
    }
    return &((kt_obj_dict_t *)KT_OBJ_TO_PTR(dest[0]))->map;
}

} // namespace

void kt_import_all(kt_obj_t module) {
    kt_map_t *map = import_all_names(module);
    // The table is open-addressed, so the walk covers alloc slots and passes over the unfilled
    // ones; stopping after the number of used entries could miss names.
    for (size_t i = 0; i < map->alloc; ++i) {
        if (!kt_map_slot_is_filled(map, i)) {
            continue;
        }
        kt_obj_t key = map->table[i].key;
        // A dict from an arbitrary object may have keys of other types. Names stored before such a
        // key is met stay bound when the TypeError leaves.
        if (!kt_obj_is_str(key)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("key in __dict__ must be str, not %s"), kt_obj_get_type_str(key));
        }
        size_t len;
        const char *text = kt_obj_str_get_data(key, &len);
        if (len > 0 && text[0] == '_') {
            continue;
        }
        // kt_store_name takes a qstr, so a key that is an ordinary string object is interned
        // first.
        qstr q = kt_obj_is_qstr(key) ? kt_obj_qstr_value(key) : qstr_from_strn(text, len);
        kt_store_name(q, map->table[i].value);
    }
}

// ---- Pending events -----------------------------------------------------------------------------

__attribute__((weak)) void kt_hal_interrupt_wakeup() {}

// There is one slot, not a queue: a second exception scheduled before the first is handled
// replaces it.
void kt_sched_exception(kt_obj_t exc) { KT_STATE_THREAD(kt_pending_exception) = exc; }

void kt_sched_keyboard_interrupt() {
    kt_obj_exception_t *kbd = &KT_STATE_VM(kt_kbd_exception);
    // The instance is reused: it must not carry the history of an earlier interrupt.
    kbd->traceback = const_cast<kt_obj_traceback_t *>(&kt_const_empty_traceback_obj);
    kbd->context = KT_OBJ_NULL;
    kbd->cause = KT_OBJ_NULL;
    kbd->suppress_context = false;
    // The instance is reset before it is published here, and the wake-up comes last, so a reader
    // that wakes finds the exception already pending.
    kt_sched_exception(KT_OBJ_FROM_PTR(kbd));
    kt_hal_interrupt_wakeup();
}

void kt_handle_pending(kt_handle_pending_behaviour_t behaviour) {
    // A cheap test for the usual case of nothing pending, before the costlier atomic exchange.
    // With CALLBACKS_ONLY the exception stays pending for a later call.
    if (behaviour == KT_HANDLE_PENDING_CALLBACKS_ONLY || KT_STATE_THREAD(kt_pending_exception) == KT_OBJ_NULL) {
        return;
    }
    // Take and clear in one step, so an interrupt arriving in between is not lost.
    kt_obj_t pending = __atomic_exchange_n(&KT_STATE_THREAD(kt_pending_exception), KT_OBJ_NULL, __ATOMIC_SEQ_CST);
    // Under CLEAR_EXCEPTIONS the exception has been taken by the exchange and is dropped here
    // without being raised.
    if (pending != KT_OBJ_NULL && behaviour == KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS) {
        nlr_raise(pending);
    }
}

void kt_event_handle_nowait() {
    // Callbacks run before the pending exception is raised, since nlr_raise does not return and
    // would skip them.
    background_callback_run_all();
    kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
}

// Makes one pass and returns without blocking, so a caller waiting for a condition must test it in
// a loop. A pending exception may leave through this call.
void kt_event_wait_indefinite() { kt_event_handle_nowait(); }

void kt_event_wait_ms(kt_uint_t timeout_ms) {
    (void)timeout_ms;
    kt_event_handle_nowait();
}
