// __import__: built-in modules first (except the extensible ones), then each sys.path entry
// (package directory with __init__.py or __init__.kty, N.py, N.kty, a bare directory as a
// namespace package), then the extensible built-in modules; relative imports by level.
// Files are found through the file system's import test and read through its source reader;
// paths under ".frozen" name the modules frozen into the program instead.

#include <cstring>

#include "extmod/vfs.h"
#include "py/builtins.h"
#include "py/frozen.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/misc.h"
#include "py/modsys.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"

// A program without a file system finds only built-in modules.
__attribute__((weak)) kt_import_stat_t kt_vfs_import_stat(const char *path) {
    (void)path;
    return KT_IMPORT_STAT_NO_EXIST;
}

namespace {

// Paths are built on the machine stack, never on the heap.
constexpr size_t IMPORT_PATH_BYTES = 96;

struct import_path_t {
    char text[IMPORT_PATH_BYTES];
    size_t len;
};

void path_add(import_path_t *p, const char *text, size_t len) {
    if (p->len + len + 1 > IMPORT_PATH_BYTES) {
        kt_raise_RuntimeError(nullptr);
    }
    std::memcpy(p->text + p->len, text, len);
    p->len += len;
    p->text[p->len] = '\0';
}

// dir + '/' + name, or the name alone for an empty dir (the current directory). A dir that
// ends in '/' (the root) gets no second one.
void path_set(import_path_t *p, const char *dir, size_t dir_len, const char *name, size_t name_len) {
    p->len = 0;
    p->text[0] = '\0';
    if (dir_len != 0) {
        path_add(p, dir, dir_len);
        if (dir[dir_len - 1] != '/') {
            path_add(p, "/", 1);
        }
    }
    path_add(p, name, name_len);
}

kt_import_stat_t import_stat(const char *path) {
    const char *frozen = kt_frozen_path_below_root(path);
    return frozen != nullptr ? kt_frozen_import_stat(frozen) : kt_vfs_import_stat(path);
}

bool is_file_with(import_path_t *p, const char *suffix) {
    size_t len = p->len;
    path_add(p, suffix, std::strlen(suffix));
    bool found = import_stat(p->text) == KT_IMPORT_STAT_FILE;
    p->len = len;
    p->text[len] = '\0';
    return found;
}

enum found_kind_t { FOUND_NOTHING = 0, FOUND_PACKAGE = 1, FOUND_FILE = 2 };

struct found_t {
    found_kind_t kind;
    const char *file_suffix; // what the path needs to name the file to load; null: nothing to load
};

// The first of name.py and name.kty that is a file (source wins over precompiled), or null.
const char *module_file(import_path_t *p, const char *py, const char *kty) {
    return is_file_with(p, py) ? py : is_file_with(p, kty) ? kty : nullptr;
}

// A directory with __init__ is a package; else a module file beside it wins; else the
// directory is a namespace package.
found_t stat_module(import_path_t *p) {
    bool is_dir = import_stat(p->text) == KT_IMPORT_STAT_DIR;
    if (is_dir) {
        if (const char *init = module_file(p, "/__init__.py", "/__init__.kty")) {
            return {FOUND_PACKAGE, init};
        }
    }
    if (const char *file = module_file(p, ".py", ".kty")) {
        return {FOUND_FILE, file};
    }
    return {is_dir ? FOUND_PACKAGE : FOUND_NOTHING, nullptr};
}

void load_precompiled(kt_obj_t module, qstr file) {
    kt_module_context_t *context = (kt_module_context_t *)KT_OBJ_TO_PTR(module);
    kt_compiled_module_t cm = {context, nullptr, 0, 0};
    kt_raw_code_load_file(file, &cm);
    kt_obj_dict_t *globals = context->module.globals;
    kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), KT_ROM_QSTR(KT_QSTR___file__), kt_obj_new_qstr(file));
    kt_call_in_namespaces(kt_make_function_from_proto_fun(cm.rc, context, nullptr), globals, globals);
}

// A frozen module's code stays in read-only memory; its __file__ is the name its tracebacks show.
void load_frozen(kt_obj_t module, const kt_frozen_module_t *frozen) {
    kt_module_context_t *context = (kt_module_context_t *)KT_OBJ_TO_PTR(module);
    kt_compiled_module_t cm = {context, nullptr, 0, 0};
    kt_raw_code_load_rom(frozen->image, frozen->image_len, &cm);
    kt_obj_dict_t *globals = context->module.globals;
    kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), KT_ROM_QSTR(KT_QSTR___file__),
                      kt_obj_new_qstr(context->constants.qstr_table[0]));
    kt_call_in_namespaces(kt_make_function_from_proto_fun(cm.rc, context, nullptr), globals, globals);
}

void load_source(kt_obj_t module, qstr file) {
    kt_lexer_t *lex = kt_lexer_new_from_file(file);
    kt_obj_dict_t *globals = kt_obj_module_get_globals(module);
    kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), KT_ROM_QSTR(KT_QSTR___file__), kt_obj_new_qstr(lex->source_name));
    kt_parse_compile_execute(lex, KT_PARSE_FILE_INPUT, globals, globals);
}

void load_file(kt_obj_t module, import_path_t *p, const char *suffix) {
    size_t len = p->len;
    path_add(p, suffix, std::strlen(suffix));
    if (const char *below_root = kt_frozen_path_below_root(p->text)) {
        const kt_frozen_module_t *frozen = kt_frozen_find(below_root);
        p->len = len;
        p->text[len] = '\0';
        if (frozen == nullptr) {
            kt_raise_msg(&kt_type_ImportError, nullptr); // the test found only what the table holds
        }
        load_frozen(module, frozen);
        return;
    }
    qstr file = qstr_from_strn(p->text, p->len);
    p->len = len;
    p->text[len] = '\0';
    size_t suffix_len = std::strlen(suffix);
    if (suffix_len >= 3 && std::strcmp(suffix + suffix_len - 3, ".py") == 0) {
        load_source(module, file);
    } else {
        load_precompiled(module, file);
    }
}

// A module that raises while it loads does not stay in sys.modules, so importing it again
// tries again.
struct forget_on_failure_t {
    nlr_jump_callback_node_t node; // first, so the callback gets the record
    qstr name;
};

void forget_module(nlr_jump_callback_node_t *node) {
    qstr name = ((forget_on_failure_t *)node)->name;
    kt_map_lookup(&kt_sys_modules()->map, KT_ROM_QSTR(name), KT_MAP_LOOKUP_REMOVE_IF_FOUND);
}

kt_obj_t load_found(qstr full_name, import_path_t *p, found_t found, kt_obj_t outer, qstr level_name) {
    // In sys.modules from the start, so that a circular import finds the module being loaded.
    kt_obj_t module = kt_obj_new_module(full_name);
    forget_on_failure_t guard;
    guard.name = full_name;
    nlr_push_jump_callback(&guard.node, forget_module);
    if (found.kind == FOUND_PACKAGE) {
        kt_obj_dict_store(KT_OBJ_FROM_PTR(kt_obj_module_get_globals(module)), KT_ROM_QSTR(KT_QSTR___path__),
                          kt_obj_new_str(p->text, p->len));
    }
    if (found.file_suffix != nullptr) {
        load_file(module, p, found.file_suffix);
    }
    // The compiler's memory goes back before the program continues.
    gc_collect();
    if (outer != KT_OBJ_NULL) {
        kt_store_attr(outer, level_name, module);
    }
    nlr_pop_jump_callback(false);
    return module;
}

KT_NORETURN void raise_no_module(qstr full_name) {
    kt_obj_t exc = kt_obj_new_exception_msg_varg(&kt_type_ModuleNotFoundError, KT_ERROR_TEXT("No module named '%q'"),
                                                 full_name);
    kt_obj_exception_set_attr(exc, KT_QSTR_name, kt_obj_new_qstr(full_name));
    nlr_raise(exc);
}

size_t sys_path_items(kt_obj_t **items) {
    size_t n;
    kt_obj_get_array(kt_sys_path(), &n, items);
    return n;
}

// The first component: built-in, then every entry of sys.path, then extensible built-in.
kt_obj_t import_top(qstr full_name) {
    kt_obj_t module = kt_module_get_builtin(full_name, false);
    if (module != KT_OBJ_NULL) {
        return module;
    }
    const char *name = qstr_str(full_name);
    size_t name_len = qstr_len(full_name);
    kt_obj_t *entries;
    // A module's code may change sys.path; each step reads it afresh.
    for (size_t i = 0; i < sys_path_items(&entries); ++i) {
        size_t dir_len;
        const char *dir = kt_obj_str_get_data(entries[i], &dir_len);
        import_path_t path;
        path_set(&path, dir, dir_len, name, name_len);
        found_t found = stat_module(&path);
        if (found.kind != FOUND_NOTHING) {
            return load_found(full_name, &path, found, KT_OBJ_NULL, full_name);
        }
    }
    module = kt_module_get_builtin(full_name, true);
    if (module == KT_OBJ_NULL) {
        raise_no_module(full_name);
    }
    return module;
}

bool is_module(kt_obj_t o) { return kt_obj_is_exact_type(o, &kt_type_module); }

// A later component: a submodule of a built-in package, or a file under the outer package's
// directory.
kt_obj_t import_sub(qstr full_name, kt_obj_t outer, const char *level, size_t level_len) {
    // sys.modules may hold any object: only a module can have submodules.
    if (!is_module(outer)) {
        raise_no_module(full_name);
    }
    kt_obj_dict_t *outer_globals = kt_obj_module_get_globals(outer);
    qstr level_name = qstr_from_strn(level, level_len);
    if (outer_globals->map.is_fixed) {
        kt_obj_t sub = kt_obj_dict_get(KT_OBJ_FROM_PTR(outer_globals), KT_ROM_QSTR(level_name));
        if (sub != KT_OBJ_NULL && is_module(sub)) {
            return sub;
        }
    }
    kt_obj_t dir_obj = kt_obj_dict_get(KT_OBJ_FROM_PTR(outer_globals), KT_ROM_QSTR(KT_QSTR___path__));
    if (dir_obj == KT_OBJ_NULL || !kt_obj_is_str(dir_obj)) {
        raise_no_module(full_name);
    }
    size_t dir_len;
    const char *dir = kt_obj_str_get_data(dir_obj, &dir_len);
    import_path_t path;
    path_set(&path, dir, dir_len, level, level_len);
    found_t found = stat_module(&path);
    if (found.kind == FOUND_NOTHING) {
        raise_no_module(full_name);
    }
    return load_found(full_name, &path, found, outer, level_name);
}

kt_obj_t import_component(qstr full_name, kt_obj_t outer, const char *level, size_t level_len) {
    // With sys.path empty only built-in modules count, not even ones loaded earlier.
    kt_obj_t *entries;
    if (sys_path_items(&entries) != 0) {
        kt_obj_t cached = kt_obj_dict_get(KT_OBJ_FROM_PTR(kt_sys_modules()), KT_ROM_QSTR(full_name));
        if (cached != KT_OBJ_NULL) {
            return cached;
        }
    }
    return outer == KT_OBJ_NULL ? import_top(full_name) : import_sub(full_name, outer, level, level_len);
}

// The absolute name of a relative import from the module whose globals are given.
qstr resolve_relative(const char *name, size_t len, kt_obj_t globals, kt_int_t level) {
    if (globals == KT_OBJ_NULL || globals == kt_const_none) {
        globals = KT_OBJ_FROM_PTR(kt_globals_get());
    }
    if (!kt_obj_is_exact_type(globals, &kt_type_dict)) {
        kt_raise_TypeError(nullptr);
    }
    kt_obj_t base_obj = kt_obj_dict_get(globals, KT_ROM_QSTR(KT_QSTR___name__));
    if (base_obj == KT_OBJ_NULL) {
        kt_raise_type_arg(&kt_type_KeyError, KT_ROM_QSTR(KT_QSTR___name__));
    }
    size_t base_len;
    const char *base = kt_obj_str_get_data(base_obj, &base_len);
    // A package's __init__ is the package itself: the first level names it.
    if (kt_obj_dict_get(globals, KT_ROM_QSTR(KT_QSTR___path__)) != KT_OBJ_NULL) {
        --level;
    }
    for (; level > 0 && base_len > 0; --level) {
        while (base_len > 0 && base[base_len - 1] != '.') {
            --base_len;
        }
        if (base_len > 0) {
            --base_len; // the dot
        }
    }
    if (base_len == 0) {
        kt_raise_msg(&kt_type_ImportError, KT_ERROR_TEXT("attempted relative import beyond top-level package"));
    }
    char full[KT_MAX_QSTR_LEN];
    size_t full_len = base_len + (len != 0 ? 1 + len : 0);
    if (full_len > sizeof(full)) {
        kt_raise_RuntimeError(nullptr);
    }
    std::memcpy(full, base, base_len);
    if (len != 0) {
        full[base_len] = '.';
        std::memcpy(full + base_len + 1, name, len);
    }
    return qstr_from_strn(full, full_len);
}

kt_obj_t builtin___import__(size_t n_args, const kt_obj_t *args) {
    kt_obj_t fromlist = n_args > 3 ? args[3] : kt_const_none;
    kt_int_t level = n_args > 4 ? kt_obj_get_int(args[4]) : 0;
    if (level < 0) {
        kt_raise_ValueError(nullptr);
    }
    kt_obj_t name_obj = kt_str_native(args[0]);
    if (!kt_obj_is_str(name_obj)) {
        kt_raise_TypeError(KT_ERROR_TEXT("__import__() argument 1 must be str"));
    }
    size_t len;
    const char *name = kt_obj_str_get_data(name_obj, &len);
    qstr full = level > 0 ? resolve_relative(name, len, n_args > 1 ? args[1] : KT_OBJ_NULL, level)
                          : qstr_from_strn(name, len);
    const char *text = qstr_str(full);
    size_t full_len = qstr_len(full);
    if (full_len == 0) {
        kt_raise_ValueError(nullptr);
    }
    kt_obj_t top = KT_OBJ_NULL, outer = KT_OBJ_NULL;
    for (size_t start = 0; start <= full_len;) {
        size_t end = start;
        while (end < full_len && text[end] != '.') {
            ++end;
        }
        // A component is a name: never empty and never a path of its own.
        if (end == start || std::memchr(text + start, '/', end - start) != nullptr) {
            raise_no_module(full);
        }
        outer = import_component(qstr_from_strn(text, end), outer, text + start, end - start);
        if (top == KT_OBJ_NULL) {
            top = outer;
        }
        start = end + 1;
    }
    return fromlist == kt_const_none ? top : outer;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin___import___obj, 1, 5, builtin___import__);
