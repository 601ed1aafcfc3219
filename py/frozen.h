// Modules frozen into the program: Python modules precompiled at build time (frozen/ in the
// tree), their .kty images in read-only memory. Import finds them under the sys.path entry
// ".frozen" as if that were a directory: ".frozen/functools.kty", ".frozen/pkg/__init__.kty".
#pragma once

#include <cstddef>
#include <cstdint>

#include "extmod/vfs.h"

#define KT_FROZEN_ROOT ".frozen"

struct kt_frozen_module_t {
    const char *path; // under the root, with its extension: "pkg/sub.kty"
    const uint8_t *image;
    uint32_t image_len;
};

// The generated table, sorted by path; a program built without one has no frozen modules.
struct kt_frozen_table_t {
    size_t count;
    const kt_frozen_module_t *modules;
};
extern const kt_frozen_table_t kt_frozen_table __attribute__((weak));

// The part of path below the frozen root ("functools.kty" of ".frozen/functools.kty"), or
// null for a path elsewhere. The root itself gives "".
const char *kt_frozen_path_below_root(const char *path);
// Like the file system's import test, for a path below the root.
kt_import_stat_t kt_frozen_import_stat(const char *below_root);
// The module whose image has that path below the root, or null.
const kt_frozen_module_t *kt_frozen_find(const char *below_root);
// Calls f with the dotted name of every frozen module ("pkg" for "pkg/__init__.kty").
void kt_frozen_for_each_module_name(void (*f)(void *ctx, const char *name, size_t len), void *ctx);
