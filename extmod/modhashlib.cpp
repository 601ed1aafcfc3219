// hashlib: MD5, SHA-1 and SHA-256 hash objects (update, digest, hexdigest, copy) and new(name).

#include <cstring>

#include "extmod/crypto/md5.h"
#include "extmod/crypto/sha.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/vstr.h"

namespace {

// Presents three digest algorithms as Python hash objects that take data piece by piece. Each
// algorithm is a constant record of functions, size and name, and a hash object pairs a pointer to
// one record with its own running context. The constructors and new() both end in hash_new, which
// initializes the context and feeds any first data; the methods then work through the record
// without knowing which algorithm it is. The hash_kinds table links Python types to records and
// serves construction, lookup by name and finding the native object behind self.
struct hash_algorithm_t {
    void (*init)(kt_sha_ctx_t *ctx);
    // Handed to the shared update and digest routines, which are the same code for different
    // algorithms.
    kt_sha_compress_t compress;
    // The context is const, so taking a digest leaves the running state as it was.
    void (*digest)(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size);
    uint8_t digest_size;
    // Serves both as the name attribute and as the lower-case spelling that new() matches.
    qstr_short_t name;
};

// MD5 has its own digest function, while SHA-1 and SHA-256 share one: MD5 writes its words
// little-endian and the SHA family big-endian.
constinit const hash_algorithm_t md5_algorithm = {kt_md5_init, kt_md5_compress, kt_md5_digest, KT_MD5_DIGEST_SIZE,
                                                  KT_QSTR_md5};
constinit const hash_algorithm_t sha1_algorithm = {kt_sha1_init, kt_sha1_compress, kt_sha_digest, KT_SHA1_DIGEST_SIZE,
                                                   KT_QSTR_sha1};
constinit const hash_algorithm_t sha256_algorithm = {kt_sha256_init, kt_sha256_compress, kt_sha_digest,
                                                     KT_SHA256_DIGEST_SIZE, KT_QSTR_sha256};

struct hash_obj_t {
    kt_obj_base_t base;
    // Kept in the object so that the methods need not work out the algorithm from the type again.
    const hash_algorithm_t *algorithm;
    // Held by value, which lets hash_copy duplicate the state by plain assignment.
    kt_sha_ctx_t ctx;
};

} // namespace

// The types are defined near the end, after the handlers they name, but hash_kinds needs their
// addresses before that.
extern const kt_obj_type_t hashlib_md5_type;
extern const kt_obj_type_t hashlib_sha1_type;
extern const kt_obj_type_t hashlib_sha256_type;

namespace {

// Each hash class with its algorithm.
struct hash_kind_t {
    const kt_obj_type_t *type;
    const hash_algorithm_t *algorithm;
};
constinit const hash_kind_t hash_kinds[] = {
    {&hashlib_md5_type, &md5_algorithm},
    {&hashlib_sha1_type, &sha1_algorithm},
    {&hashlib_sha256_type, &sha256_algorithm},
};

// The same method objects serve all three types, so self may be any of them or an instance of a
// Python subclass; the cast gives the native object in either case.
hash_obj_t *hash_self(kt_obj_t self) {
    for (const hash_kind_t &kind : hash_kinds) {
        kt_obj_t native = kt_obj_cast_to_native_base(self, kind.type);
        if (native != KT_OBJ_NULL) {
            return (hash_obj_t *)KT_OBJ_TO_PTR(native);
        }
    }
    // No cast succeeded, SHA-256 included, so this call is made for the exception it raises.
    return (hash_obj_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &hashlib_sha256_type));
}

const hash_algorithm_t *algorithm_of(const kt_obj_type_t *type) {
    for (const hash_kind_t &kind : hash_kinds) {
        if (kind.type == type) {
            return kind.algorithm;
        }
    }
    // A type that is not in hash_kinds ends up as SHA-256, so a new hash type must be added to
    // that table as well.
    return &sha256_algorithm;
}

void hash_update(hash_obj_t *h, kt_obj_t data) {
    // Text has no single byte form here, as in CPython: the caller encodes it.
    if (kt_obj_is_str(data)) {
        kt_raise_TypeError(KT_ERROR_TEXT("Strings must be encoded before hashing"));
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(data, &info, KT_BUFFER_READ);
    // The data joins what was hashed before: updating with "ab" and then "c" gives the digest of
    // "abc".
    kt_sha_update(&h->ctx, h->algorithm->compress, (const uint8_t *)info.buf, info.len);
}

kt_obj_t hash_new(const kt_obj_type_t *type, const hash_algorithm_t *algorithm, kt_obj_t data) {
    hash_obj_t *h = kt_obj_malloc(hash_obj_t, type);
    // Must be set before any data is fed, because hash_update reads the compress function through
    // it.
    h->algorithm = algorithm;
    algorithm->init(&h->ctx);
    // Null means the argument was not given. An explicit None is not null and fails in
    // hash_update, as it offers no buffer.
    if (data != KT_OBJ_NULL) {
        hash_update(h, data);
    }
    return KT_OBJ_FROM_PTR(h);
}

// sha256(data=b"", *, usedforsecurity=True): the keyword is accepted and has no effect.
kt_obj_t hash_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_data, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_usedforsecurity, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // A Python subclass is not listed in hash_kinds, so the algorithm is looked up by its native
    // base; otherwise a subclass of md5 would get the SHA-256 default. The object is still created
    // with the type passed in.
    const kt_obj_type_t *native = kt_obj_is_instance_type(type) ? kt_obj_class_native_base(type) : type;
    return hash_new(type, algorithm_of(native), vals[0].u_obj);
}

kt_obj_t hash_update_method(kt_obj_t self, kt_obj_t data) {
    hash_update(hash_self(self), data);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(hash_update_obj, hash_update_method);

kt_obj_t hash_digest(kt_obj_t self) {
    hash_obj_t *h = hash_self(self);
    // Sized for the largest digest, 32 bytes; MD5 fills 16 of them and SHA-1 fills 20. An
    // algorithm with a longer digest would need larger buffers here and in hash_hexdigest.
    uint8_t digest[KT_SHA256_DIGEST_SIZE];
    // Since the context is unchanged, digest may be called repeatedly and update may follow it.
    h->algorithm->digest(&h->ctx, h->algorithm->compress, digest, h->algorithm->digest_size);
    return kt_obj_new_bytes(digest, h->algorithm->digest_size);
}
KT_DEFINE_CONST_FUN_OBJ_1(hash_digest_obj, hash_digest);

kt_obj_t hash_hexdigest(kt_obj_t self) {
    hash_obj_t *h = hash_self(self);
    uint8_t digest[KT_SHA256_DIGEST_SIZE];
    size_t n = h->algorithm->digest_size;
    h->algorithm->digest(&h->ctx, h->algorithm->compress, digest, n);
    static constexpr char hex[] = "0123456789abcdef";
    // There is no terminating zero; the string is built from the explicit length 2 * n.
    char text[2 * KT_SHA256_DIGEST_SIZE];
    for (size_t i = 0; i < n; i++) {
        // The high half goes first, so the byte 0x4f becomes "4f".
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 15];
    }
    return kt_obj_new_str(text, 2 * n);
}
KT_DEFINE_CONST_FUN_OBJ_1(hash_hexdigest_obj, hash_hexdigest);

kt_obj_t hash_copy(kt_obj_t self) {
    hash_obj_t *h = hash_self(self);
    hash_obj_t *c = kt_obj_malloc(hash_obj_t, h->base.type);
    c->algorithm = h->algorithm;
    // From here the two objects are independent: a common prefix can be hashed once, then copied
    // and continued with different endings.
    c->ctx = h->ctx;
    return KT_OBJ_FROM_PTR(c);
}
KT_DEFINE_CONST_FUN_OBJ_1(hash_copy_obj, hash_copy);

// name, digest_size and block_size; everything else comes from the method table.
void hash_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // A non-null dest[0] means a store or a delete; returning without clearing it refuses either
    // one.
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    hash_obj_t *h = (hash_obj_t *)KT_OBJ_TO_PTR(self);
    switch (attr) {
        case KT_QSTR_name:
            dest[0] = KT_ROM_QSTR(h->algorithm->name);
            break;
        case KT_QSTR_digest_size:
            dest[0] = kt_obj_new_small_int(h->algorithm->digest_size);
            break;
        case KT_QSTR_block_size:
            // One constant serves all three because MD5, SHA-1 and SHA-256 all work on 64-byte
            // blocks. An algorithm with another block size would need a field of its own.
            dest[0] = kt_obj_new_small_int(KT_SHA_BLOCK_SIZE);
            break;
        default:
            // The sentinel sends the lookup on to the locals table, where update, digest,
            // hexdigest and copy are found.
            dest[1] = KT_OBJ_SENTINEL;
            break;
    }
}

KT_CONSTINIT const kt_rom_map_elem_t hash_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_update), KT_ROM_PTR(&hash_update_obj)},
    {KT_ROM_QSTR(KT_QSTR_digest), KT_ROM_PTR(&hash_digest_obj)},
    {KT_ROM_QSTR(KT_QSTR_hexdigest), KT_ROM_PTR(&hash_hexdigest_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&hash_copy_obj)},
};
KT_DEFINE_CONST_DICT(hash_locals_dict, hash_locals_table);

} // namespace

// The three types share every handler and differ only in name and address; algorithm_of turns the
// address into the algorithm.
KT_DEFINE_CONST_OBJ_TYPE(hashlib_md5_type, KT_QSTR_md5, KT_TYPE_FLAG_NONE, make_new, hash_make_new, attr,
                         hash_attr, locals_dict, &hash_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(hashlib_sha1_type, KT_QSTR_sha1, KT_TYPE_FLAG_NONE, make_new, hash_make_new, attr,
                         hash_attr, locals_dict, &hash_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(hashlib_sha256_type, KT_QSTR_sha256, KT_TYPE_FLAG_NONE, make_new, hash_make_new, attr,
                         hash_attr, locals_dict, &hash_locals_dict);

namespace {

// new(name, data=b"", *, usedforsecurity=True): the name is matched without regard to case, as
// CPython does; the keyword is accepted and has no effect, as for the constructors.
kt_obj_t hashlib_new(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_name, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_data, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_usedforsecurity, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, args, kw, KT_ARRAY_SIZE(allowed), allowed, vals);
    size_t len;
    const char *name = kt_obj_str_get_data(vals[0].u_obj, &len);
    char lower[8];
    // This bounds the copy into lower. The longest supported name, sha256, has six characters, so
    // a name of eight or more cannot match and goes straight to the error.
    if (len < sizeof lower) {
        for (size_t i = 0; i < len; i++) {
            // Only ASCII capitals change: 'S' is 83 and becomes 115, 's'.
            lower[i] = (char)((name[i] >= 'A' && name[i] <= 'Z') ? name[i] + 32 : name[i]);
        }
        for (const hash_kind_t &kind : hash_kinds) {
            qstr name_q = kind.algorithm->name;
            // lower is not zero-terminated, so the lengths are compared first and then exactly
            // that many bytes. "SHA256" matches, but "sha-256" does not.
            if (qstr_len(name_q) == len && std::memcmp(lower, qstr_str(name_q), len) == 0) {
                return hash_new(kind.type, kind.algorithm, vals[1].u_obj);
            }
        }
    }
    // Reports the name as the caller spelled it, not the lowered copy.
    kt_raise_ValueError_varg(KT_ERROR_TEXT("unsupported hash type %s"), kt_obj_str_get_str(vals[0].u_obj));
}
KT_DEFINE_CONST_FUN_OBJ_KW(hashlib_new_obj, 0, hashlib_new);

// The hash names are bound to the types themselves, so hashlib.sha256 is both the constructor and
// a class.
KT_CONSTINIT const kt_rom_map_elem_t hashlib_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_hashlib)},
    {KT_ROM_QSTR(KT_QSTR_md5), KT_ROM_PTR(&hashlib_md5_type)},
    {KT_ROM_QSTR(KT_QSTR_new), KT_ROM_PTR(&hashlib_new_obj)},
    {KT_ROM_QSTR(KT_QSTR_sha1), KT_ROM_PTR(&hashlib_sha1_type)},
    {KT_ROM_QSTR(KT_QSTR_sha256), KT_ROM_PTR(&hashlib_sha256_type)},
};
KT_DEFINE_CONST_DICT(hashlib_module_globals, hashlib_module_globals_table);

} // namespace

extern const kt_obj_module_t hashlib_module;
KT_DEFINE_CONST_MODULE(hashlib_module, hashlib_module_globals);
KT_REGISTER_MODULE(KT_QSTR_hashlib, hashlib_module);
