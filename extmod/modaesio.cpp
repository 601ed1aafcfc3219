// aesio: AES(key, mode=MODE_ECB, IV=None) with encrypt_into, decrypt_into, rekey and mode.
// CBC and CTR carry their chaining state from one call to the next, so a message may be
// processed in pieces; rekey and a change of mode start again from the IV.

#include <cstring>

#include "extmod/crypto/aes.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

// Implements AES objects whose key schedule, IV and chaining state live together in aes_obj_t. The
// constructor and rekey both go through set_key_and_iv, which checks its arguments, stores them
// and restarts the chain. encrypt_into and decrypt_into share aes_crypt_into, which checks the two
// buffers and then hands the data to ctr_crypt or block_crypt according to the mode. Those two
// update the chain as they go, so the order of calls on one object affects the result in CBC and
// CTR.
enum aes_mode_t : uint8_t {
    AES_MODE_ECB = 1,
    AES_MODE_CBC = 2,
    AES_MODE_CTR = 6,
};

struct aes_obj_t {
    kt_obj_base_t base;
    kt_aes_key_t key;
    uint8_t iv[KT_AES_BLOCK_SIZE];       // as given; the chaining restarts from it
    uint8_t chain[KT_AES_BLOCK_SIZE];    // CBC: the previous cipher block; CTR: the counter
    uint8_t keystream[KT_AES_BLOCK_SIZE]; // CTR: the current counter block, encrypted
    uint8_t keystream_used;               // CTR: bytes of keystream already used (16: none left)
    aes_mode_t mode;
};

} // namespace

// Declared ahead because aes_self needs the type, while its definition needs the functions and the
// table that come later.
extern const kt_obj_type_t aesio_aes_type;

namespace {

aes_obj_t *aes_self(kt_obj_t self) {
    return (aes_obj_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &aesio_aes_type));
}

aes_mode_t validate_mode(kt_int_t mode) {
    // Compared at full width before the cast: aes_mode_t holds 8 bits, so 257 would otherwise turn
    // into 1 and pass as ECB.
    if (mode != AES_MODE_ECB && mode != AES_MODE_CBC && mode != AES_MODE_CTR) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("Requested AES mode is unsupported"));
    }
    return (aes_mode_t)mode;
}

void restart_chain(aes_obj_t *aes) {
    std::memcpy(aes->chain, aes->iv, KT_AES_BLOCK_SIZE);
    // Marks the keystream as used up, so the next CTR byte encrypts the restored counter instead
    // of using leftovers from the old one.
    aes->keystream_used = KT_AES_BLOCK_SIZE;
}

// A missing IV is all zeros.
void set_key_and_iv(aes_obj_t *aes, kt_obj_t key, kt_obj_t iv) {
    kt_buffer_info_t key_info;
    kt_get_buffer_raise(key, &key_info, KT_BUFFER_READ);
    uint8_t iv_bytes[KT_AES_BLOCK_SIZE] = {};
    // An omitted argument arrives as KT_OBJ_NULL and an explicit None as kt_const_none; both leave
    // iv_bytes zeroed.
    if (iv != KT_OBJ_NULL && iv != kt_const_none) {
        kt_buffer_info_t iv_info;
        kt_get_buffer_raise(iv, &iv_info, KT_BUFFER_READ);
        if (iv_info.len != KT_AES_BLOCK_SIZE) {
            kt_raise_ValueError(KT_ERROR_TEXT("IV must be 16 bytes long"));
        }
        std::memcpy(iv_bytes, iv_info.buf, KT_AES_BLOCK_SIZE);
    }
    // The key is expanded into a local and the IV was copied into one above, so an error raised by
    // either check leaves the object with its old key, IV and chain.
    kt_aes_key_t expanded;
    if (!kt_aes_set_key(&expanded, (const uint8_t *)key_info.buf, key_info.len)) {
        kt_raise_ValueError(KT_ERROR_TEXT("Key must be 16, 24, or 32 bytes long"));
    }
    aes->key = expanded;
    std::memcpy(aes->iv, iv_bytes, KT_AES_BLOCK_SIZE);
    restart_chain(aes);
}

kt_obj_t aes_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_mode, KT_ARG_INT, {.u_int = AES_MODE_ECB}},
        {KT_QSTR_IV, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_segment_size, KT_ARG_INT, {.u_int = 8}},
    };
    // Filled in the order of allowed[]: 0 is the key, 1 the mode and 2 the IV.
    kt_arg_val_t vals[4];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    aes_mode_t mode = validate_mode(vals[1].u_int);
    aes_obj_t *aes = kt_obj_malloc(aes_obj_t, type);
    aes->mode = mode;
    set_key_and_iv(aes, vals[0].u_obj, vals[2].u_obj);
    return KT_OBJ_FROM_PTR(aes);
}

void increment_counter(uint8_t *counter) {
    // The counter is one big-endian 128-bit number. A carry moves left while bytes wrap to zero,
    // so an ending of 00 ff becomes 01 00, and sixteen ff bytes wrap to all zeros.
    for (int i = KT_AES_BLOCK_SIZE - 1; i >= 0; i--) {
        if (++counter[i] != 0) {
            break;
        }
    }
}

// CTR is its own inverse: the data is XORed with the encrypted counter blocks.
void ctr_crypt(aes_obj_t *aes, const uint8_t *src, uint8_t *dest, size_t len) {
    for (size_t i = 0; i < len; i++) {
        // A partly used block carries over to the next call: 5 bytes followed by 11 consume the
        // same keystream as 16 at once.
        if (aes->keystream_used == KT_AES_BLOCK_SIZE) {
            kt_aes_encrypt_block(&aes->key, aes->chain, aes->keystream);
            // Follows the encryption, so the first block uses the IV itself and chain always holds
            // the next counter to encrypt.
            increment_counter(aes->chain);
            aes->keystream_used = 0;
        }
        dest[i] = (uint8_t)(src[i] ^ aes->keystream[aes->keystream_used++]);
    }
}

// Needs len to be a multiple of 16, which aes_crypt_into checks; a partial last block would be
// read and written past its end.
void block_crypt(aes_obj_t *aes, bool encrypt, const uint8_t *src, uint8_t *dest, size_t len) {
    for (size_t offset = 0; offset < len; offset += KT_AES_BLOCK_SIZE) {
        uint8_t block[KT_AES_BLOCK_SIZE];
        // Working from a copy allows src and dest to be the same buffer. On decryption the copy
        // also preserves the cipher block that dest overwrites, which the chain needs afterwards.
        std::memcpy(block, src + offset, KT_AES_BLOCK_SIZE);
        if (encrypt) {
            if (aes->mode == AES_MODE_CBC) {
                for (int i = 0; i < KT_AES_BLOCK_SIZE; i++) {
                    block[i] ^= aes->chain[i];
                }
            }
            kt_aes_encrypt_block(&aes->key, block, dest + offset);
            // ECB stores this too but does not read it, and a change of mode resets chain from the
            // IV.
            std::memcpy(aes->chain, dest + offset, KT_AES_BLOCK_SIZE);
        } else {
            kt_aes_decrypt_block(&aes->key, block, dest + offset);
            if (aes->mode == AES_MODE_CBC) {
                for (int i = 0; i < KT_AES_BLOCK_SIZE; i++) {
                    dest[offset + i] ^= aes->chain[i];
                }
            }
            // Must come after the XOR above, which still needs the previous cipher block.
            std::memcpy(aes->chain, block, KT_AES_BLOCK_SIZE);
        }
    }
}

kt_obj_t aes_crypt_into(kt_obj_t self, kt_obj_t src, kt_obj_t dest, bool encrypt) {
    aes_obj_t *aes = aes_self(self);
    kt_buffer_info_t src_info, dest_info;
    kt_get_buffer_raise(src, &src_info, KT_BUFFER_READ);
    kt_get_buffer_raise(dest, &dest_info, KT_BUFFER_WRITE);
    if (src_info.len != dest_info.len) {
        kt_raise_ValueError(KT_ERROR_TEXT("Source and destination buffers must be the same length"));
    }
    // CTR uses the keystream byte by byte and so accepts any length.
    if (aes->mode != AES_MODE_CTR && src_info.len % KT_AES_BLOCK_SIZE != 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("Buffer length must be a multiple of 16 for ECB and CBC"));
    }
    const uint8_t *in = (const uint8_t *)src_info.buf;
    uint8_t *out = (uint8_t *)dest_info.buf;
    // Views of one buffer that overlap without coinciding would read bytes already written.
    if (in != out && in < out + dest_info.len && out < in + src_info.len) {
        // With dest 16 bytes after src in the same buffer, writing the first block would destroy
        // the second source block before it is read. Identical pointers need no copy, as both
        // routines read each byte or block before writing it.
        uint8_t *copy = (uint8_t *)m_malloc_without_collect(src_info.len);
        std::memcpy(copy, in, src_info.len);
        in = copy;
    }
    // The encrypt flag plays no part here: both directions apply the same XOR and advance the same
    // counter.
    if (aes->mode == AES_MODE_CTR) {
        ctr_crypt(aes, in, out, src_info.len);
    } else {
        block_crypt(aes, encrypt, in, out, src_info.len);
    }
    return kt_const_none;
}

kt_obj_t aes_encrypt_into(kt_obj_t self, kt_obj_t src, kt_obj_t dest) { return aes_crypt_into(self, src, dest, true); }
KT_DEFINE_CONST_FUN_OBJ_3(aes_encrypt_into_obj, aes_encrypt_into);

kt_obj_t aes_decrypt_into(kt_obj_t self, kt_obj_t src, kt_obj_t dest) {
    return aes_crypt_into(self, src, dest, false);
}
KT_DEFINE_CONST_FUN_OBJ_3(aes_decrypt_into_obj, aes_decrypt_into);

kt_obj_t aes_rekey(size_t n_args, const kt_obj_t *args) {
    // Leaving out the IV does not keep the previous one: the chain then starts from zeros. The
    // mode is unchanged.
    set_key_and_iv(aes_self(args[0]), args[1], n_args > 2 ? args[2] : KT_OBJ_NULL);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(aes_rekey_obj, 2, 3, aes_rekey);

void aes_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (attr != KT_QSTR_mode) {
        dest[1] = KT_OBJ_SENTINEL;
        return;
    }
    aes_obj_t *aes = (aes_obj_t *)KT_OBJ_TO_PTR(self);
    // A null dest[0] asks for the value. The sentinel there with a value in dest[1] asks for a
    // store, and clearing dest[0] reports it as done. A delete, with dest[1] null, matches neither
    // branch.
    if (dest[0] == KT_OBJ_NULL) {
        dest[0] = kt_obj_new_small_int(aes->mode);
    } else if (dest[0] == KT_OBJ_SENTINEL && dest[1] != KT_OBJ_NULL) {
        // An unsupported mode raises before anything changes. Assigning the mode already in use
        // still restarts the chain.
        aes->mode = validate_mode(kt_obj_get_int(dest[1]));
        restart_chain(aes);
        dest[0] = KT_OBJ_NULL;
    }
}

KT_CONSTINIT const kt_rom_map_elem_t aes_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_encrypt_into), KT_ROM_PTR(&aes_encrypt_into_obj)},
    {KT_ROM_QSTR(KT_QSTR_decrypt_into), KT_ROM_PTR(&aes_decrypt_into_obj)},
    {KT_ROM_QSTR(KT_QSTR_rekey), KT_ROM_PTR(&aes_rekey_obj)},
};
KT_DEFINE_CONST_DICT(aes_locals_dict, aes_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(aesio_aes_type, KT_QSTR_AES, KT_TYPE_FLAG_NONE, make_new, aes_make_new, attr, aes_attr,
                         locals_dict, &aes_locals_dict);

namespace {

KT_CONSTINIT const kt_rom_map_elem_t aesio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_aesio)},
    {KT_ROM_QSTR(KT_QSTR_AES), KT_ROM_PTR(&aesio_aes_type)},
    {KT_ROM_QSTR(KT_QSTR_MODE_ECB), KT_ROM_INT(AES_MODE_ECB)},
    {KT_ROM_QSTR(KT_QSTR_MODE_CBC), KT_ROM_INT(AES_MODE_CBC)},
    {KT_ROM_QSTR(KT_QSTR_MODE_CTR), KT_ROM_INT(AES_MODE_CTR)},
};
KT_DEFINE_CONST_DICT(aesio_module_globals, aesio_module_globals_table);

} // namespace

extern const kt_obj_module_t aesio_module;
KT_DEFINE_CONST_MODULE(aesio_module, aesio_module_globals);
KT_REGISTER_MODULE(KT_QSTR_aesio, aesio_module);
