// Precompiled module files (.kty): a module's code blocks, qstr table and constant table as one
// byte stream, loaded instead of compiling the source.
//
// How import uses the loader (loading a found ".kty" file into the module being imported):
//
//     kt_compiled_module_t cm;
//     cm.context = (kt_module_context_t *)KT_OBJ_TO_PTR(module); // modules are full contexts
//     kt_raw_code_load_file(file_name, &cm);                      // fills context->constants, sets rc
//     store __file__ = file_name in the module's dict;
//     with the module's dict as globals and locals (restored by a jump callback):
//         kt_call_function_0(kt_make_function_from_proto_fun(cm.rc, cm.context, nullptr));
//
// Every file is untrusted: a file that is short, malformed or whose code would not run safely
// raises ValueError (one of the three messages below) or MemoryError, and the reader is closed
// in every outcome. Code blocks are verified before the loader returns.
#pragma once

#include "py/emitglue.h"
#include "py/modulecontext.h"
#include "py/reader.h"

// Header: magic, format version, features (sub-version in bits 0-1, native architecture in
// (features >> 2) & 0x2f), small-integer bits.
#define KT_KTY_MAGIC ('L')
#define KT_KTY_MAGIC_PLAIN_KETCH ('K') // files for the Ketch core without this product
#define KT_KTY_VERSION (6)
#define KT_KTY_SUB_VERSION (3)
#define KT_KTY_SMALL_INT_BITS (31)
#define KT_KTY_FEATURES_RESERVED_BIT (0x40)
#define KT_KTY_ARCH_NONE (0)
// What sys.implementation._kty reports: version | sub-version << 8 | architecture << 10.
#define KT_KTY_IMPLEMENTATION_VALUE (KT_KTY_VERSION | (KT_KTY_SUB_VERSION << 8) | (KT_KTY_ARCH_NONE << 10))

inline uint8_t kt_kty_features_arch(uint8_t features) { return (uint8_t)((features >> 2) & 0x2f); }
inline uint8_t kt_kty_features_sub_version(uint8_t features) { return (uint8_t)(features & 3); }

// Type bytes of constant-table entries.
enum : uint8_t {
    KT_PERSISTENT_OBJ_FUN_TABLE = 0, // native code only; never in a bytecode file
    KT_PERSISTENT_OBJ_NONE = 1,
    KT_PERSISTENT_OBJ_FALSE = 2,
    KT_PERSISTENT_OBJ_TRUE = 3,
    KT_PERSISTENT_OBJ_ELLIPSIS = 4,
    KT_PERSISTENT_OBJ_STR = 5,
    KT_PERSISTENT_OBJ_BYTES = 6,
    KT_PERSISTENT_OBJ_INT = 7,
    KT_PERSISTENT_OBJ_FLOAT = 8,
    KT_PERSISTENT_OBJ_COMPLEX = 9,
    KT_PERSISTENT_OBJ_TUPLE = 10,
};

// kind_len of a raw-code entry: kind in bits 0-1 (0 bytecode), bit 2 children follow, length
// of the code block from bit 3.
#define KT_KTY_KIND_BYTECODE (0)
#define KT_KTY_HAS_CHILDREN (4)
#define KT_KTY_KIND_LEN_SHIFT (3)

// Limits the loader holds files to; ketch-compile refuses modules beyond them.
#define KT_KTY_MAX_TABLE_ENTRIES (0xffff) // qstr and constant tables
#define KT_KTY_MAX_CHILDREN (0xffff)      // per code block (kt_raw_code_t.n_children)

// The result of loading: the caller supplies context (the module being imported); the loader
// fills context->constants and sets rc to the module's top-level code.
struct kt_compiled_module_t {
    kt_module_context_t *context;
    const kt_raw_code_t *rc;
    size_t n_qstr; // entries of the two tables (for tools)
    size_t n_obj;
};

// Reads one file through reader and closes it, also when an exception leaves.
void kt_raw_code_load(kt_reader_t *reader, kt_compiled_module_t *cm);
// Opens the file reader on file_name and loads from it.
void kt_raw_code_load_file(qstr file_name, kt_compiled_module_t *cm);
// Loads from bytes in memory (not taken over: the caller keeps them).
void kt_raw_code_load_mem(const uint8_t *buf, size_t len, kt_compiled_module_t *cm);
// Loads an image in read-only memory that outlives the module (a frozen module in flash): the
// code blocks are used in place, so only the tables and records cost RAM.
void kt_raw_code_load_rom(const uint8_t *image, size_t len, kt_compiled_module_t *cm);
