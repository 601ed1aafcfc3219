// Tab completion: the dotted name before the cursor is resolved from the prompt's namespace,
// and its last part is completed from the names the object has.

#include <cstring>

#include "py/builtins.h"
#include "py/map.h"
#include "py/objmodule.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/state.h"
#include "shared/runtime/repl.h"

namespace {

// Completion walks the whole table of interned strings and keeps those that start with the typed
// prefix and exist in the current scope. kt_repl_autocomplete first cuts the dotted name out of
// the text, then follows each part before the last dot from scope to scope. The candidates'
// longest common beginning is inserted if it adds something; otherwise a second walk prints them
// in columns. No list of matches is stored, so completing needs no buffer of its own.
constexpr size_t column_width = 16;
constexpr size_t line_width = 64;
constexpr const char import_text[] = "import ";

// Where names are looked up: the prompt's namespace (with the built-ins behind it), an
// object's attributes, or the names of built-in modules after "import ".
enum scope_kind_t { SCOPE_PROMPT, SCOPE_OBJECT, SCOPE_MODULES };

// obj is set for SCOPE_OBJECT alone; the other kinds look in fixed dicts.
struct scope_t {
    scope_kind_t kind;
    kt_obj_t obj;
};

bool in_dict(const kt_obj_dict_t *dict, qstr q) {
    // The cast drops const for the map's signature; KT_MAP_LOOKUP searches without adding the key.
    return kt_map_lookup((kt_map_t *)&dict->map, kt_obj_new_qstr(q), KT_MAP_LOOKUP) != nullptr;
}

kt_obj_t dict_value(const kt_obj_dict_t *dict, qstr q) {
    kt_map_elem_t *e = kt_map_lookup((kt_map_t *)&dict->map, kt_obj_new_qstr(q), KT_MAP_LOOKUP);
    return e == nullptr ? KT_OBJ_NULL : e->value;
}

// The value of name q in the scope, or null; never raises.
kt_obj_t lookup(const scope_t &scope, qstr q) {
    if (scope.kind == SCOPE_PROMPT) {
        // The prompt's own names come first, so they hide built-ins of the same name.
        kt_obj_t v = dict_value(&KT_STATE_VM(dict_main), q);
        return v != KT_OBJ_NULL ? v : dict_value(&kt_builtins_dict_obj, q);
    }
    if (scope.kind == SCOPE_MODULES) {
        // The module is not imported for this; true merely marks that the name exists.
        return in_dict(&kt_builtin_module_dict, q) || in_dict(&kt_builtin_extensible_module_dict, q) ? kt_const_true
                                                                                                    : KT_OBJ_NULL;
    }
    kt_obj_t dest[2];
    kt_load_method_protected(scope.obj, q, dest, true);
    return dest[0];
}

// One past the highest qstr: the last pool's own strings plus those of the pools before it.
size_t qstr_count() {
    const qstr_pool_t *pool = KT_STATE_VM(last_pool);
    return pool->total_prev_len + pool->len;
}

bool is_name_char(char c) {
    // The dot counts as a name character, so that "print(os.pa" yields "os.pa" as one piece.
    return c == '_' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_candidate(qstr q, const char *prefix, size_t prefix_length, const scope_t &scope) {
    size_t length;
    const char *name = qstr_data(q, &length);
    if (length < prefix_length || strncmp(name, prefix, prefix_length) != 0) {
        return false;
    }
    // Names with a leading underscore are offered once the underscore itself has been typed.
    if (prefix_length == 0 && name[0] == '_') {
        return false;
    }
    // The scope lookup is the costly test, so it comes after the text comparisons.
    return lookup(scope, q) != KT_OBJ_NULL;
}

// Calls fn(name, length, data) for every candidate in the order of the interned strings.
template <typename F>
size_t for_each_candidate(const char *prefix, size_t prefix_length, const scope_t &scope, F fn) {
    size_t count = 0;
    // The count is read again each round, since a lookup may intern new strings.
    for (qstr q = 2; q < qstr_count(); q++) {
        if (is_candidate(q, prefix, prefix_length, scope)) {
            size_t length;
            const char *name = qstr_data(q, &length);
            fn(name, length, count++);
        }
    }
    return count;
}

// Columns of 16 characters, at least two spaces apart, lines of at most 64.
void print_candidates(const kt_print_t *print, const char *prefix, size_t prefix_length, const scope_t &scope) {
    kt_print_str(print, "\n");
    size_t column = 0;
    for_each_candidate(prefix, prefix_length, scope, [&](const char *name, size_t length, size_t) {
        if (column > 0) {
            // From column 5 the gap is 11, to column 16. From column 15 it would be 1, so a whole
            // column is added and the next name starts at 32.
            size_t gap = column_width - column % column_width;
            if (gap < 2) {
                gap += column_width;
            }
            // From column 35 the gap leads to 48, where a name of 16 characters just fits and one
            // of 17 moves to a new line.
            if (column + gap + length > line_width) {
                kt_print_str(print, "\n");
                column = 0;
            } else {
                // Empty text padded to the width of the gap prints just the spaces.
                kt_print_strn(print, "", 0, 0, ' ', (int)gap);
                column += gap;
            }
        }
        print->print_strn(print->data, name, length);
        column += length;
    });
    kt_print_str(print, "\n");
}

} // namespace

int kt_repl_autocomplete(const char *text, size_t length, const kt_print_t *print, const char **completion) {
    const char *end = text + length;
    const char *start = end;
    while (start > text && is_name_char(start[-1])) {
        start--;
    }
    scope_t scope = {SCOPE_PROMPT, KT_OBJ_NULL};
    // The length is tested first because text need not end at a NUL.
    if (length > 6 && strncmp(text, import_text, 7) == 0) {
        scope.kind = SCOPE_MODULES;
    }
    // Every component before the last must name an object of the one before.
    for (;;) {
        const char *dot = (const char *)memchr(start, '.', (size_t)(end - start));
        if (dot == nullptr) {
            break;
        }
        // The search does not intern the name: one that was never interned gives 0 and cannot
        // exist in a scope.
        qstr q = qstr_find_strn(start, (size_t)(dot - start));
        kt_obj_t value = q == 0 || scope.kind == SCOPE_MODULES ? KT_OBJ_NULL : lookup(scope, q);
        if (value == KT_OBJ_NULL) {
            return 0;
        }
        // For "os.path.jo" the scope becomes os, then path, and "jo" is left as the prefix.
        scope = {SCOPE_OBJECT, value};
        start = dot + 1;
    }
    size_t prefix_length = (size_t)(end - start);
    const char *match = nullptr;
    size_t match_length = 0;
    size_t candidates =
        for_each_candidate(start, prefix_length, scope, [&](const char *name, size_t name_length, size_t index) {
            if (index == 0) {
                match = name;
                match_length = name_length;
                return;
            }
            // Each further candidate shortens the match to what they share: "delattr" and "delete"
            // after "de" leave "del", so "l" is inserted.
            size_t common = prefix_length;
            while (common < match_length && common < name_length && match[common] == name[common]) {
                common++;
            }
            match_length = common;
        });
    if (candidates == 0) {
        // With no candidate, a line that is itself the start of "import " is completed to it:
        // "imp" gives the 4 characters "ort ".
        if (length >= 1 && length <= 6 && strncmp(text, import_text, length) == 0) {
            *completion = import_text + length;
            return (int)(7 - length);
        }
        return 0;
    }
    // A single candidate that is already fully typed returns 0 here instead of printing a list of
    // one.
    if (candidates == 1 || match_length > prefix_length) {
        *completion = match + prefix_length;
        return (int)(match_length - prefix_length);
    }
    print_candidates(print, start, prefix_length, scope);
    return -1;
}
