// Lookup of the frozen modules' images by path, for import and help("modules").
#include "py/frozen.h"

#include <cstring>

namespace {

// The table is a weak symbol, so its address may be null and is tested before count is read. The
// zero then keeps lookups and loops away from modules.
size_t count() { return &kt_frozen_table != nullptr ? kt_frozen_table.count : 0; }

// The first module whose path is not below text (binary search: the table is sorted).
size_t lower_bound(const char *text) {
    // Paths before lo sort below text, those from hi on do not. If all are below, the result is
    // count(), so callers check the index before using it.
    size_t lo = 0, hi = count();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (std::strcmp(kt_frozen_table.modules[mid].path, text) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

bool has_prefix(const char *text, const char *prefix, size_t len) { return std::strncmp(text, prefix, len) == 0; }

// A directory is any path some module lies under.
bool is_directory(const char *below_root) {
    size_t len = std::strlen(below_root);
    if (len == 0) {
        return true;
    }
    size_t i = lower_bound(below_root);
    for (; i < count(); ++i) {
        const char *path = kt_frozen_table.modules[i].path;
        if (!has_prefix(path, below_root, len)) {
            return false;
        }
        // The prefix matched, so path[len] is at worst the closing NUL.
        if (path[len] == '/') {
            return true;
        }
        // "pkg.kty" and "pkg-x/..." sort between "pkg" and "pkg/": step over them.
    }
    return false;
}

} // namespace

const char *kt_frozen_path_below_root(const char *path) {
    size_t root_len = sizeof(KT_FROZEN_ROOT) - 1;
    // The character after the root must end the path or be '/', so ".frozenx/a" gives null. The
    // result points into path.
    if (!has_prefix(path, KT_FROZEN_ROOT, root_len)) {
        return nullptr;
    }
    if (path[root_len] == '\0') {
        return path + root_len;
    }
    return path[root_len] == '/' ? path + root_len + 1 : nullptr;
}

const kt_frozen_module_t *kt_frozen_find(const char *below_root) {
    size_t i = lower_bound(below_root);
    if (i < count() && std::strcmp(kt_frozen_table.modules[i].path, below_root) == 0) {
        return &kt_frozen_table.modules[i];
    }
    return nullptr;
}

kt_import_stat_t kt_frozen_import_stat(const char *below_root) {
    if (kt_frozen_find(below_root) != nullptr) {
        return KT_IMPORT_STAT_FILE;
    }
    return is_directory(below_root) ? KT_IMPORT_STAT_DIR : KT_IMPORT_STAT_NO_EXIST;
}

void kt_frozen_for_each_module_name(void (*f)(void *ctx, const char *name, size_t len), void *ctx) {
    static constexpr char extension[] = ".kty", init[] = "/__init__";
    for (size_t i = 0; i < count(); ++i) {
        const char *path = kt_frozen_table.modules[i].path;
        size_t len = std::strlen(path);
        // sizeof counts the NUL, so at least one character must precede ".kty".
        if (len < sizeof(extension) || std::strcmp(path + len - (sizeof(extension) - 1), extension) != 0) {
            continue;
        }
        len -= sizeof(extension) - 1;
        // The extension still follows, hence a bounded compare: "pkg/__init__.kty" goes from 16
        // characters to 12, then 3. A top-level "__init__.kty" keeps its name.
        if (len >= sizeof(init) - 1 && std::strncmp(path + len - (sizeof(init) - 1), init, sizeof(init) - 1) == 0) {
            len -= sizeof(init) - 1;
        }
        char name[128];
        if (len == 0 || len >= sizeof(name)) {
            continue;
        }
        for (size_t k = 0; k < len; ++k) {
            name[k] = path[k] == '/' ? '.' : path[k];
        }
        // name has no NUL and lasts only for this call, so f must go by len.
        f(ctx, name, len);
    }
}
