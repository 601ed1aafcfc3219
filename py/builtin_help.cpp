// help(): a welcome text, the list of built-in modules, or the contents of an object.

#include <cstring>

#include "py/builtins.h"
#include "py/frozen.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "supervisor/shared/version.h"

namespace {

// Writes its output to the standard output printer and returns None to the caller. Module names
// are gathered by callbacks into one list, sorted and stripped of duplicates in place, then laid
// out as a grid by index arithmetic. Any other argument is printed on a line with its type,
// followed by the entries of a single dict picked for it, so neither the instance's own attributes
// nor those of base classes are looked up.
constexpr size_t MODULE_COLUMNS = 4;
constexpr size_t COLUMN_WIDTH = 18;

const kt_print_t *out() { return &kt_sys_stdout_print; }

void print_welcome() {
    kt_cprintf(out(),
               KT_ERROR_TEXT("Welcome to Lodestone %s!\n"
                             "\n"
                             "Type the name of an object after help( to learn about it, for example\n"
                             "help(str), or help(\"modules\") for the modules built into the board.\n"
                             "\n"),
               LODESTONE_VERSION_TEXT);
    kt_cprintf(out(), KT_ERROR_TEXT("Control keys at the prompt:\n"
                                    "  CTRL-A  -- raw prompt for tools\n"
                                    "  CTRL-B  -- back to the friendly prompt\n"
                                    "  CTRL-C  -- interrupt a running program\n"
                                    "  CTRL-D  -- reload the board\n"
                                    "  CTRL-E  -- paste mode; CTRL-D ends it, CTRL-C cancels\n"));
}

// ctx is the address of the caller's list variable, not the list object itself, hence the extra
// dereference.
void collect_name(void *ctx, qstr name) { kt_obj_list_append(*(kt_obj_t *)ctx, kt_obj_new_qstr(name)); }

// Frozen names arrive as bytes with a length; interning them first puts the same kind of string
// object in the list as the built-in walk does.
void collect_frozen_name(void *ctx, const char *name, size_t len) { collect_name(ctx, qstr_from_strn(name, len)); }

// Built-in and frozen modules, sorted, each name once (a frozen module may stand in for an
// extensible built-in one of the same name).
kt_obj_t module_names(size_t *n, kt_obj_t **items) {
    kt_obj_t names = kt_obj_new_list(0, nullptr);
    kt_module_for_each_builtin_name(collect_name, &names);
    kt_frozen_for_each_module_name(collect_frozen_name, &names);
    kt_obj_list_sort_in_place(names, KT_OBJ_NULL, false);
    kt_obj_get_array(names, n, items);
    // Sorting has put equal names side by side, so comparing with the last kept name is enough.
    // For array, io, io, json the loop keeps 3 and leaves array, io, json in front; what lies
    // beyond the new count is stale, so callers must go by *n.
    size_t kept = 0;
    for (size_t i = 0; i < *n; ++i) {
        if (kept == 0 || !kt_obj_equal((*items)[kept - 1], (*items)[i])) {
            (*items)[kept++] = (*items)[i];
        }
    }
    *n = kept;
    return names;
}

// Sorted names, filled column by column; every name but the last of its row is padded to the
// next multiple of the column width beyond its length.
void print_modules() {
    size_t n;
    kt_obj_t *items;
    module_names(&n, &items);
    // Rounds up: 10 names give (10 + 3) / 4 = 3 rows, and no names give no rows.
    size_t rows = (n + MODULE_COLUMNS - 1) / MODULE_COLUMNS;
    for (size_t row = 0; row < rows; ++row) {
        for (size_t col = 0; col < MODULE_COLUMNS; ++col) {
            // With 10 names in 3 rows, row 0 shows items 0, 3, 6 and 9, and row 1 shows 1, 4 and
            // 7. The index grows with the column, so the first one past the end finishes the row.
            size_t i = col * rows + row;
            if (i >= n) {
                break;
            }
            size_t len;
            const char *text = kt_obj_str_get_data(items[i], &len);
            kt_print_strn(out(), text, len, 0, ' ', 0);
            // A name is also last when the next column has no item in this row: for item 7 above,
            // 3 * 3 + 1 = 10 reaches n, so no trailing spaces are printed.
            bool last_in_row = col + 1 == MODULE_COLUMNS || (col + 1) * rows + row >= n;
            if (!last_in_row) {
                // A 5-character name is padded to 18, one of exactly 18 to 36, so at least one
                // space separates neighbours.
                size_t padded = (len / COLUMN_WIDTH + 1) * COLUMN_WIDTH;
                kt_print_strn(out(), "", 0, 0, ' ', (int)(padded - len));
            }
        }
        kt_print_str(out(), "\n");
    }
    kt_cprintf(out(), KT_ERROR_TEXT("Plus any modules on the filesystem. Import looks among the built-in modules,\n"
                                    "then in each sys.path entry in order: '/' and '/lib' on the drive, then\n"
                                    "'.frozen', the modules above written in Python (a file in /lib wins),\n"));
    kt_cprintf(out(), KT_ERROR_TEXT("then array, binascii, collections, errno, io, json, re and select, which\n"
                                    "a file of the same name also overrides.\n"));
}

void print_entries(kt_obj_dict_t *dict) {
    kt_map_t *map = &dict->map;
    for (size_t i = 0; i < map->alloc; ++i) {
        // The table is walked by allocated slots, which include unfilled ones, so entries come out
        // in table order, not sorted.
        if (!kt_map_slot_is_filled(map, i) || map->table[i].value == KT_OBJ_NULL) {
            continue;
        }
        kt_print_str(out(), "  ");
        kt_obj_print_helper(out(), map->table[i].key, PRINT_STR);
        kt_print_str(out(), " -- ");
        kt_obj_print_helper(out(), map->table[i].value, PRINT_STR);
        kt_print_str(out(), "\n");
    }
}

// The dict whose entries describe obj: a module's globals, a class's own table, or the table of
// the object's class.
kt_obj_dict_t *entries_of(kt_obj_t obj) {
    if (kt_obj_is_exact_type(obj, &kt_type_module)) {
        return kt_obj_module_get_globals(obj);
    }
    // A class describes itself; for anything else the class of the object is used. Null is
    // returned when that type has no table.
    const kt_obj_type_t *type = kt_obj_is_type(obj) ? (const kt_obj_type_t *)KT_OBJ_TO_PTR(obj) : kt_obj_get_type(obj);
    return KT_OBJ_TYPE_HAS_SLOT(type, locals_dict) ? KT_OBJ_TYPE_GET_SLOT(type, locals_dict) : nullptr;
}

void print_object(kt_obj_t obj) {
    kt_cprintf(out(), KT_ERROR_TEXT("object "));
    kt_obj_print_helper(out(), obj, PRINT_STR);
    kt_cprintf(out(), KT_ERROR_TEXT(" is of type %q\n"), (qstr)kt_obj_get_type_qstr(obj));
    // Without a table the heading line is the whole answer.
    if (kt_obj_dict_t *dict = entries_of(obj)) {
        print_entries(dict);
    }
}

kt_obj_t builtin_help(size_t n_args, const kt_obj_t *args) {
    if (n_args == 0) {
        print_welcome();
    } else if (kt_obj_is_str(args[0]) && kt_obj_str_get_qstr(args[0]) == KT_QSTR_modules) {
        print_modules();
    } else {
        print_object(args[0]);
    }
    return kt_const_none;
}

} // namespace

// At most one argument is accepted, so args[0] is read only when it was given.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_help_obj, 0, 1, builtin_help);
