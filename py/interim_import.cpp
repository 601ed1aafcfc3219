// __import__: built-in modules, then source files on sys.path (packages with __init__.py, plain
// modules), with relative imports. Files are found through kt_vfs_import_stat; until the
// virtual file system provides it, the host's directories stand in.

#include <sys/stat.h>

#include <cstring>

#include "py/interim_builtins.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"

// 0: nothing there, 1: a directory, 2: a file.
__attribute__((weak)) int kt_vfs_import_stat(const char *path) {
    struct stat st;
    // Every failure of stat counts as nothing there, whatever its cause. Symbolic links are
    // followed, and anything that is not a directory counts as a file.
    if (stat(path, &st) != 0) {
        return 0;
    }
    return S_ISDIR(st.st_mode) ? 1 : 2;
}

namespace {

// The size includes the closing zero byte, so a path can have at most 95 characters.
constexpr size_t PATH_MAX_BYTES = 96;

// A path held on the stack, without heap use. path_set and path_append keep the text
// zero-terminated, and len does not count the terminator.
struct path_buf_t {
    char text[PATH_MAX_BYTES];
    size_t len;
};

// Joins two parts with a slash, left out when either part is empty, so an empty sys.path entry
// gives the bare name. The size is checked before anything is written: "lib" and "foo" need 3 + 1
// + 3 + 1 = 8 bytes, and len becomes 7.
void path_set(path_buf_t *p, const char *a, size_t a_len, const char *b, size_t b_len) {
    size_t sep = (a_len != 0 && b_len != 0) ? 1 : 0;
    if (a_len + sep + b_len + 1 > PATH_MAX_BYTES) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("buffer overflow"));
    }
    std::memcpy(p->text, a, a_len);
    if (sep) {
        p->text[a_len] = '/';
    }
    std::memcpy(p->text + a_len + sep, b, b_len);
    p->len = a_len + sep + b_len;
    p->text[p->len] = '\0';
}

void path_append(path_buf_t *p, const char *suffix) {
    size_t n = std::strlen(suffix);
    if (p->len + n + 1 > PATH_MAX_BYTES) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("buffer overflow"));
    }
    // One byte more than the suffix length is copied, which brings the terminator along.
    std::memcpy(p->text + p->len, suffix, n + 1);
    p->len += n;
}

// Whether the path with suffix added names a file (the path itself is left as it was).
bool path_is_file_with(const path_buf_t *p, const char *suffix) {
    path_buf_t with = *p;
    path_append(&with, suffix);
    return kt_vfs_import_stat(with.text) == 2;
}

// For a package the path is its directory; for a file it is still without ".py", which load_found
// adds.
enum found_kind { FOUND_NOTHING = 0, FOUND_PACKAGE = 1, FOUND_FILE = 2 };

// A directory with __init__.py is a package; else a .py file wins over a bare directory, which
// is a namespace package.
found_kind stat_module(const path_buf_t *path) {
    bool is_dir = kt_vfs_import_stat(path->text) == 1;
    if (is_dir && path_is_file_with(path, "/__init__.py")) {
        return FOUND_PACKAGE;
    }
    if (path_is_file_with(path, ".py")) {
        return FOUND_FILE;
    }
    return is_dir ? FOUND_PACKAGE : FOUND_NOTHING;
}

// The callback receives only a pointer to node and casts it back to the whole record, so node must
// stay the first member.
struct remove_on_failure_t {
    nlr_jump_callback_node_t node;
    qstr name;
};

void remove_module(nlr_jump_callback_node_t *node) {
    qstr name = ((remove_on_failure_t *)node)->name;
    kt_map_lookup(&KT_STATE_VM(kt_loaded_modules_dict).map, kt_obj_new_qstr(name), KT_MAP_LOOKUP_REMOVE_IF_FOUND);
}

// Runs a source file with the module's dictionary as both globals and locals, so its top-level
// names become module attributes. __file__ is stored first so that the running code can read it.
void load_source(kt_obj_t module, path_buf_t *file) {
    qstr file_name = qstr_from_strn(file->text, file->len);
    kt_lexer_t *lex = kt_lexer_new_from_file(file_name);
    kt_obj_dict_t *globals = kt_obj_module_get_globals(module);
    kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), kt_obj_new_qstr(KT_QSTR___file__), kt_obj_new_qstr(file_name));
    kt_parse_compile_execute(lex, KT_PARSE_FILE_INPUT, globals, globals);
}

kt_obj_t load_found(qstr full_name, path_buf_t *path, found_kind kind) {
    kt_obj_t module = kt_obj_new_module(full_name);
    remove_on_failure_t guard;
    guard.name = full_name;
    // If the module's code raises, the callback takes its name out of the loaded modules, so that
    // a later import does not find a half-run module.
    nlr_push_jump_callback(&guard.node, remove_module);
    if (kind == FOUND_PACKAGE) {
        // __path__ has to be set before __init__.py runs, because imports made in there use it to
        // find submodules and to resolve relative names.
        kt_obj_dict_store(KT_OBJ_FROM_PTR(kt_obj_module_get_globals(module)), kt_obj_new_qstr(KT_QSTR___path__),
                          kt_obj_new_str(path->text, path->len));
        path_buf_t init;
        path_set(&init, path->text, path->len, "__init__.py", 11);
        // A namespace package has no __init__.py; it stays a module with little more than its
        // __path__.
        if (kt_vfs_import_stat(init.text) == 2) {
            load_source(module, &init);
        }
    } else {
        path_buf_t file = *path;
        path_append(&file, ".py");
        load_source(module, &file);
    }
    gc_collect();
    // The guard lives in this stack frame and must be unlinked before the return. Passing false
    // leaves the callback unrun, so the module stays loaded.
    nlr_pop_jump_callback(false);
    return module;
}

KT_NORETURN void raise_no_module(const char *name, size_t len) {
    kt_raise_msg_varg(&kt_type_ImportError, KT_ERROR_TEXT("no module named '%q'"), qstr_from_strn(name, len));
}

// The absolute name of a relative import.
qstr resolve_relative(const char *name, size_t len, kt_obj_t globals, kt_int_t level) {
    // Without a globals argument the running code's globals serve as the base of the relative
    // name.
    if (globals == kt_const_none || globals == KT_OBJ_NULL) {
        globals = KT_OBJ_FROM_PTR(kt_globals_get());
    }
    if (!kt_obj_is_exact_type(globals, &kt_type_dict)) {
        kt_raise_TypeError(nullptr);
    }
    kt_obj_t base_obj = kt_obj_dict_get(globals, kt_obj_new_qstr(KT_QSTR___name__));
    if (base_obj == KT_OBJ_NULL) {
        kt_raise_type_arg(&kt_type_KeyError, kt_obj_new_qstr(KT_QSTR___name__));
    }
    size_t base_len;
    const char *base = kt_obj_str_get_data(base_obj, &base_len);
    if (kt_obj_dict_get(globals, kt_obj_new_qstr(KT_QSTR___path__)) != KT_OBJ_NULL) {
        --level; // a package's own __init__ counts as the first level
    }
    // Each level cuts the last component and its dot. In module a.b.c, level 2 with name d goes
    // from a.b.c to a.b to a, giving a.d. In package a.b, level 1 was already lowered to 0, giving
    // a.b.d.
    for (; level > 0; --level) {
        while (base_len > 0 && base[base_len - 1] != '.') {
            --base_len;
        }
        if (base_len == 0) {
            break;
        }
        --base_len;
    }
    // The loop broke off early or nothing is left of the base, so the import asks for more levels
    // than the name has.
    if (base_len == 0 || level > 0) {
        kt_raise_msg(&kt_type_ImportError, KT_ERROR_TEXT("attempted relative import beyond top-level package"));
    }
    path_buf_t full;
    full.len = 0;
    if (base_len + 1 + len + 1 > PATH_MAX_BYTES) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("buffer overflow"));
    }
    std::memcpy(full.text, base, base_len);
    full.len = base_len;
    // "from . import x" comes with an empty name, and the package itself is then the result.
    if (len != 0) {
        full.text[full.len++] = '.';
        std::memcpy(full.text + full.len, name, len);
        full.len += len;
    }
    return qstr_from_strn(full.text, full.len);
}

// Finds or loads one component of a dotted name. full_name is the key among the loaded modules,
// level_name the last part, used for files and attributes, and outer the package before it, null
// for the first component.
kt_obj_t import_component(qstr full_name, const char *level_name, size_t level_len, kt_obj_t outer) {
    kt_obj_list_t *sys_path = (kt_obj_list_t *)KT_OBJ_TO_PTR(KT_STATE_VM(sys_mutable)[0]);
    // With an empty sys.path the loaded modules are not consulted, and a top-level name can then
    // come only from the built-in modules.
    if (sys_path->len != 0) {
        kt_obj_t cached = kt_obj_dict_get(KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_loaded_modules_dict)),
                                          kt_obj_new_qstr(full_name));
        if (cached != KT_OBJ_NULL) {
            return cached;
        }
    }
    path_buf_t path;
    if (outer == KT_OBJ_NULL) {
        kt_obj_t builtin = kt_module_get_builtin(qstr_from_strn(level_name, level_len), false);
        if (builtin != KT_OBJ_NULL) {
            return builtin;
        }
        // Entries are tried in order and the first match ends the search. Modules that only the
        // later lookup with true finds can therefore be replaced by a file on sys.path.
        for (size_t i = 0; i < sys_path->len; ++i) {
            size_t dir_len;
            const char *dir = kt_obj_str_get_data(sys_path->items[i], &dir_len);
            path_set(&path, dir, dir_len, level_name, level_len);
            found_kind kind = stat_module(&path);
            if (kind != FOUND_NOTHING) {
                return load_found(full_name, &path, kind);
            }
        }
        kt_obj_t extensible = kt_module_get_builtin(qstr_from_strn(level_name, level_len), true);
        if (extensible != KT_OBJ_NULL) {
            return extensible;
        }
        raise_no_module(qstr_str(full_name), qstr_len(full_name));
    }
    kt_obj_t pkg_path = kt_obj_dict_get(KT_OBJ_FROM_PTR(kt_obj_module_get_globals(outer)),
                                        kt_obj_new_qstr(KT_QSTR___path__));
    // Plain modules get no __path__, so importing a.b fails here when a is a single source file.
    if (pkg_path == KT_OBJ_NULL) {
        raise_no_module(qstr_str(full_name), qstr_len(full_name));
    }
    size_t dir_len;
    const char *dir = kt_obj_str_get_data(pkg_path, &dir_len);
    path_set(&path, dir, dir_len, level_name, level_len);
    found_kind kind = stat_module(&path);
    if (kind == FOUND_NOTHING) {
        raise_no_module(qstr_str(full_name), qstr_len(full_name));
    }
    kt_obj_t module = load_found(full_name, &path, kind);
    // Binds the submodule in its package so that a.b works as an attribute. This follows the load,
    // so a failed import leaves no attribute behind.
    kt_store_attr(outer, qstr_from_strn(level_name, level_len), module);
    return module;
}

// The arguments are name, globals, locals, fromlist and level in Python's order; locals is not
// read.
kt_obj_t builtin___import__(size_t n_args, const kt_obj_t *args) {
    kt_obj_t fromlist = n_args > 3 ? args[3] : kt_const_none;
    kt_int_t level = n_args > 4 ? kt_obj_get_int(args[4]) : 0;
    if (level < 0) {
        kt_raise_ValueError(nullptr);
    }
    if (!kt_obj_is_qstr(args[0]) && !kt_obj_is_exact_type(args[0], &kt_type_str)) {
        kt_raise_TypeError(KT_ERROR_TEXT("__import__() argument 1 must be str"));
    }
    size_t len;
    const char *name = kt_obj_str_get_data(args[0], &len);
    qstr full = level > 0 ? resolve_relative(name, len, n_args > 1 ? args[1] : KT_OBJ_NULL, level)
                          : qstr_from_strn(name, len);
    const char *text = qstr_str(full);
    size_t full_len = qstr_len(full);
    if (full_len == 0) {
        kt_raise_ValueError(nullptr);
    }
    kt_obj_t top = KT_OBJ_NULL, outer = KT_OBJ_NULL;
    // Imports each prefix in turn, so packages load before their contents: a.b.c gives a, then
    // a.b, then a.b.c, each result being the outer of the next.
    for (size_t start = 0; start <= full_len;) {
        size_t end = start;
        while (end < full_len && text[end] != '.') {
            ++end;
        }
        outer = import_component(qstr_from_strn(text, end), text + start, end - start, outer);
        if (top == KT_OBJ_NULL) {
            top = outer;
        }
        start = end + 1;
    }
    // "import a.b" binds a, so the first module is returned; "from a.b import x" takes names from
    // the last one.
    return fromlist == kt_const_none ? top : outer;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_interim_builtin___import___obj, 1, 5, builtin___import__);
