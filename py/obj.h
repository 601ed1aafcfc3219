// The object word, type records and the generic object operations.
//
// Every value is one 32-bit word. Its low bits say what it is:
//   xxxx...xxx1  small integer (31-bit signed, value = word >> 1)
//   xxxx...xx00  pointer to an object whose first member is a kt_obj_base_t
//   0000 0000 0qqq ... qqqq 0110  interned string, number = word >> 4
//   0000 0000 0iii ... iiii 1110  immediate object (None, False, True)
//   anything else with low bits 10: a single-precision float (see kt_obj_new_float)
#pragma once

#include <cstring>

#include "py/ktconfig.h"
#include "py/misc.h"
#include "py/qstr.h"
#include "py/runtime0.h"

typedef uint32_t kt_obj_t;
static_assert(sizeof(kt_obj_t) == sizeof(void *));

// Not an object: "nothing here" (empty map slot, unsupported slot, end of iteration, delete).
#define KT_OBJ_NULL ((kt_obj_t)0)
// Second marker: load request in a subscript, store request in an attribute destination.
#define KT_OBJ_SENTINEL ((kt_obj_t)4)

// ---- Small integers -------------------------------------------------------------------------

inline bool kt_obj_is_small_int(kt_obj_t o) { return (o & 1) != 0; }
inline kt_int_t kt_obj_small_int_value(kt_obj_t o) { return (kt_int_t)o >> 1; }
// The caller must have checked kt_small_int_fits.
inline constexpr kt_obj_t kt_obj_new_small_int(kt_int_t v) { return ((kt_uint_t)v << 1) | 1u; }
// v fits when its top two bits agree: -2^30 <= v < 2^30.
inline constexpr bool kt_small_int_fits(kt_int_t v) { return (kt_int_t)((kt_uint_t)v ^ ((kt_uint_t)v << 1)) >= 0; }
inline constexpr bool kt_small_int_fits_unsigned(kt_uint_t v) { return v < 0x40000000u; }
#define KT_SMALL_INT_MIN ((kt_int_t)-0x40000000)
#define KT_SMALL_INT_MAX ((kt_int_t)0x3fffffff)

// ---- Interned strings and immediates ---------------------------------------------------------

inline bool kt_obj_is_qstr(kt_obj_t o) { return (o & 0xff80000fu) == 0x00000006u; }
inline qstr kt_obj_qstr_value(kt_obj_t o) { return o >> 4; }
inline constexpr kt_obj_t kt_obj_new_qstr(qstr q) { return ((kt_obj_t)q << 4) | 6u; }

inline bool kt_obj_is_immediate_obj(kt_obj_t o) { return (o & 0xff80000fu) == 0x0000000eu; }
inline constexpr kt_obj_t kt_obj_new_immediate_obj(kt_uint_t n) { return ((kt_obj_t)n << 4) | 0xeu; }

constexpr kt_obj_t kt_const_none = kt_obj_new_immediate_obj(0);  // 0x0E
constexpr kt_obj_t kt_const_false = kt_obj_new_immediate_obj(1); // 0x1E
constexpr kt_obj_t kt_const_true = kt_obj_new_immediate_obj(3);  // 0x3E
inline kt_obj_t kt_obj_new_bool(bool b) { return b ? kt_const_true : kt_const_false; }

// ---- Pointers ---------------------------------------------------------------------------------

inline bool kt_obj_is_obj(kt_obj_t o) { return (o & 3) == 0; }
#define KT_OBJ_TO_PTR(o) ((void *)(uintptr_t)(o))
#define KT_OBJ_FROM_PTR(p) ((kt_obj_t)(uintptr_t)(p))
// Forms for static tables; they fold to constants.
#define KT_ROM_PTR(p) ((kt_obj_t)(uintptr_t)(p))
#define KT_ROM_QSTR(q) (kt_obj_new_qstr(q))
#define KT_ROM_INT(i) (kt_obj_new_small_int(i))
#define KT_ROM_NONE (kt_const_none)

// ---- Floats -------------------------------------------------------------------------------------
// The word is ((bits & ~3) | 2) + 0x80800000: the offset moves the exponent so that no float word
// has the top nine bits clear with low nibble 6 or 14, which the qstr and immediate words own.
// Every NaN is stored as the one word of the quiet NaN.

#define KT_OBJ_FLOAT_NAN_WORD ((kt_obj_t)0x00400002u)

inline bool kt_obj_is_float(kt_obj_t o) {
    return (o & 3) == 2 && (o & 0xff800007u) != 0x00000006u;
}
inline kt_obj_t kt_obj_new_float(kt_float_t f) {
    if (f != f) {
        return KT_OBJ_FLOAT_NAN_WORD;
    }
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return ((bits & ~3u) | 2u) + 0x80800000u;
}
inline kt_float_t kt_obj_float_get(kt_obj_t o) {
    uint32_t u = o - 0x80800000u;
    uint32_t bits = (u & ~3u) | ((u >> 2) & 3u);
    kt_float_t f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// ---- Objects and type records --------------------------------------------------------------------

struct kt_obj_type_t;
struct kt_print_t;
struct kt_obj_dict_t;

struct kt_obj_base_t {
    const kt_obj_type_t *type;
};

// Print kinds.
typedef enum {
    PRINT_STR = 0,
    PRINT_REPR = 1,
    PRINT_EXC = 2,
    PRINT_JSON = 3,
    PRINT_RAW = 4,
    PRINT_EXC_SUBCLASS = 0x80,
} kt_print_kind_t;

// A caller-supplied iterator buffer that getiter functions may build the iterator in.
struct kt_obj_iter_buf_t {
    kt_obj_base_t base;
    kt_obj_t buf[3];
};

struct kt_buffer_info_t {
    void *buf;
    size_t len;
    int typecode;
};
#define KT_BUFFER_READ (1)
#define KT_BUFFER_WRITE (2)
#define KT_BUFFER_RW (KT_BUFFER_READ | KT_BUFFER_WRITE)
#define KT_BUFFER_RAISE_IF_UNSUPPORTED (4)

typedef kt_obj_t (*kt_make_new_fun_t)(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args);
typedef void (*kt_print_fun_t)(const kt_print_t *print, kt_obj_t o, kt_print_kind_t kind);
typedef kt_obj_t (*kt_call_fun_t)(kt_obj_t fun, size_t n_args, size_t n_kw, const kt_obj_t *args);
typedef kt_obj_t (*kt_unary_op_fun_t)(kt_unary_op_t op, kt_obj_t o);
typedef kt_obj_t (*kt_binary_op_fun_t)(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
typedef void (*kt_attr_fun_t)(kt_obj_t self, qstr attr, kt_obj_t *dest);
typedef kt_obj_t (*kt_subscr_fun_t)(kt_obj_t self, kt_obj_t index, kt_obj_t value);
typedef kt_obj_t (*kt_getiter_fun_t)(kt_obj_t self, kt_obj_iter_buf_t *iter_buf);
typedef kt_obj_t (*kt_iternext_fun_t)(kt_obj_t self);
typedef kt_int_t (*kt_buffer_fun_t)(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags);

struct kt_getiter_iternext_custom_t {
    kt_getiter_fun_t getiter;
    kt_iternext_fun_t iternext;
};

// One slot entry. The member used depends on the slot (and for iter on the iterator flags).
union kt_obj_type_slot_t {
    kt_make_new_fun_t make_new;
    kt_print_fun_t print;
    kt_call_fun_t call;
    kt_unary_op_fun_t unary_op;
    kt_binary_op_fun_t binary_op;
    kt_attr_fun_t attr;
    kt_subscr_fun_t subscr;
    kt_getiter_fun_t iter;
    kt_iternext_fun_t iternext;
    const kt_getiter_iternext_custom_t *iter_pair;
    kt_buffer_fun_t buffer;
    const void *protocol;
    const void *parent;
    kt_obj_dict_t *locals_dict;
};

// Type flags.
#define KT_TYPE_FLAG_NONE (0x0000)
#define KT_TYPE_FLAG_SUBCLASSED (0x0001)
#define KT_TYPE_FLAG_SPECIAL_ACCESSORS (0x0002)
#define KT_TYPE_FLAG_EQ_IRREFLEXIVE (0x0004)
#define KT_TYPE_FLAG_EQ_ANY_TYPE (0x0008)
#define KT_TYPE_FLAG_EQ_HAS_NE (0x0010)
#define KT_TYPE_FLAG_METHOD_BINDS (0x0020)
#define KT_TYPE_FLAG_NATIVE_FUN (0x0040)
#define KT_TYPE_FLAG_ITER_NEXT (0x0080)
#define KT_TYPE_FLAG_ITER_PAIR (0x0100)
#define KT_TYPE_FLAG_ITER_STREAM (0x0180)
#define KT_TYPE_FLAG_ITER_MASK (0x0180)
#define KT_TYPE_FLAG_USER_CLASS (0x0200)
#define KT_TYPE_FLAG_STACK_SLICE (0x0400)
#define KT_TYPE_FLAG_JSON (0x0800)
// A run-time class that derives from type (a metaclass): its instances are classes.
#define KT_TYPE_FLAG_METACLASS (0x1000)
// A run-time class whose instances hold only the names of its __slots__ (and its bases').
#define KT_TYPE_FLAG_SLOTS (0x2000)
#define KT_TYPE_FLAGS_USER_CLASS_DEFAULT (0x021c)

// The slots, in the order of their index bytes.
typedef enum {
    KT_SLOT_make_new,
    KT_SLOT_print,
    KT_SLOT_call,
    KT_SLOT_unary_op,
    KT_SLOT_binary_op,
    KT_SLOT_attr,
    KT_SLOT_subscr,
    KT_SLOT_iter,
    KT_SLOT_buffer,
    KT_SLOT_protocol,
    KT_SLOT_parent,
    KT_SLOT_locals_dict,
    KT_SLOT_COUNT,
} kt_obj_type_slot_kind_t;

// The fields before the slots: base is always &kt_type_type, name a qstr; slot index 0 means the
// slot is absent, k that the slot is slots[k - 1].
#define KT_OBJ_TYPE_HEAD_FIELDS      \
    kt_obj_base_t base;              \
    uint16_t flags;                  \
    uint16_t name;                   \
    uint8_t slot_index_make_new;     \
    uint8_t slot_index_print;        \
    uint8_t slot_index_call;         \
    uint8_t slot_index_unary_op;     \
    uint8_t slot_index_binary_op;    \
    uint8_t slot_index_attr;         \
    uint8_t slot_index_subscr;       \
    uint8_t slot_index_iter;         \
    uint8_t slot_index_buffer;       \
    uint8_t slot_index_protocol;     \
    uint8_t slot_index_parent;       \
    uint8_t slot_index_locals_dict

struct kt_obj_type_t {
    KT_OBJ_TYPE_HEAD_FIELDS;
    kt_obj_type_slot_t slots[]; // as long as the type needs
};

// A type record with room for every slot (classes made at run time).
struct kt_obj_full_type_t {
    kt_obj_base_t base;
    uint16_t flags;
    uint16_t name;
    uint8_t slot_index[KT_SLOT_COUNT];
    kt_obj_type_slot_t slots[KT_SLOT_COUNT];
};
static_assert(offsetof(kt_obj_type_t, slot_index_make_new) == 8);
static_assert(offsetof(kt_obj_type_t, slots) == 20);
static_assert(offsetof(kt_obj_full_type_t, slots) == offsetof(kt_obj_type_t, slots));

#define KT_OBJ_TYPE_HAS_SLOT(t, f) ((t)->slot_index_##f != 0)
#define KT_OBJ_TYPE_GET_SLOT(t, f) ((t)->slots[(t)->slot_index_##f - 1].f)
#define KT_OBJ_TYPE_GET_SLOT_OR_NULL(t, f) (KT_OBJ_TYPE_HAS_SLOT(t, f) ? KT_OBJ_TYPE_GET_SLOT(t, f) : nullptr)
// For slots whose entry is read through another member (iter as iternext or iter_pair).
#define KT_OBJ_TYPE_GET_SLOT_AS(t, f, member) ((t)->slots[(t)->slot_index_##f - 1].member)
// Run-time classes: slot kind k lives at entry k.
inline void kt_obj_full_type_set_slot(kt_obj_full_type_t *t, kt_obj_type_slot_kind_t k, kt_obj_type_slot_t v) {
    t->slot_index[k] = (uint8_t)(k + 1);
    t->slots[k] = v;
}

// ---- Statically declared type records ------------------------------------------------------------
// KT_DEFINE_CONST_OBJ_TYPE(kt_type_x, KT_QSTR_x, flags, slot, value, slot, value, ...)
// declares a read-only type record holding only the slots listed, in the order listed.
// The slot names are make_new, print, call, unary_op, binary_op, attr, subscr, iter (a getiter
// function), iternext or iter_pair (the iter slot under the iterator flags), buffer, protocol,
// parent and locals_dict.

enum : uint8_t {
    KT_SLOT_KIND_make_new = KT_SLOT_make_new,
    KT_SLOT_KIND_print = KT_SLOT_print,
    KT_SLOT_KIND_call = KT_SLOT_call,
    KT_SLOT_KIND_unary_op = KT_SLOT_unary_op,
    KT_SLOT_KIND_binary_op = KT_SLOT_binary_op,
    KT_SLOT_KIND_attr = KT_SLOT_attr,
    KT_SLOT_KIND_subscr = KT_SLOT_subscr,
    KT_SLOT_KIND_iter = KT_SLOT_iter,
    KT_SLOT_KIND_iternext = KT_SLOT_iter,
    KT_SLOT_KIND_iter_pair = KT_SLOT_iter,
    KT_SLOT_KIND_buffer = KT_SLOT_buffer,
    KT_SLOT_KIND_protocol = KT_SLOT_protocol,
    KT_SLOT_KIND_parent = KT_SLOT_parent,
    KT_SLOT_KIND_locals_dict = KT_SLOT_locals_dict,
};

template <size_t N>
constexpr uint8_t kt_slot_position(unsigned kind, const uint8_t (&kinds)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (kinds[i] == kind) {
            return (uint8_t)(i + 1);
        }
    }
    return 0;
}

#define KT_PP_CAT_(a, b) a##b
#define KT_PP_CAT(a, b) KT_PP_CAT_(a, b)
#define KT_PP_NARG_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                    _21, _22, _23, _24, N, ...) N
#define KT_PP_NARG(...) \
    KT_PP_NARG_(__VA_ARGS__, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)

#define KT_SLOT_KINDS_2(f, v) KT_SLOT_KIND_##f
#define KT_SLOT_KINDS_4(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_2(__VA_ARGS__)
#define KT_SLOT_KINDS_6(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_4(__VA_ARGS__)
#define KT_SLOT_KINDS_8(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_6(__VA_ARGS__)
#define KT_SLOT_KINDS_10(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_8(__VA_ARGS__)
#define KT_SLOT_KINDS_12(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_10(__VA_ARGS__)
#define KT_SLOT_KINDS_14(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_12(__VA_ARGS__)
#define KT_SLOT_KINDS_16(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_14(__VA_ARGS__)
#define KT_SLOT_KINDS_18(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_16(__VA_ARGS__)
#define KT_SLOT_KINDS_20(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_18(__VA_ARGS__)
#define KT_SLOT_KINDS_22(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_20(__VA_ARGS__)
#define KT_SLOT_KINDS_24(f, v, ...) KT_SLOT_KIND_##f, KT_SLOT_KINDS_22(__VA_ARGS__)

#define KT_SLOT_ENTRIES_2(f, v) {.f = (v)}
#define KT_SLOT_ENTRIES_4(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_2(__VA_ARGS__)
#define KT_SLOT_ENTRIES_6(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_4(__VA_ARGS__)
#define KT_SLOT_ENTRIES_8(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_6(__VA_ARGS__)
#define KT_SLOT_ENTRIES_10(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_8(__VA_ARGS__)
#define KT_SLOT_ENTRIES_12(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_10(__VA_ARGS__)
#define KT_SLOT_ENTRIES_14(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_12(__VA_ARGS__)
#define KT_SLOT_ENTRIES_16(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_14(__VA_ARGS__)
#define KT_SLOT_ENTRIES_18(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_16(__VA_ARGS__)
#define KT_SLOT_ENTRIES_20(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_18(__VA_ARGS__)
#define KT_SLOT_ENTRIES_22(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_20(__VA_ARGS__)
#define KT_SLOT_ENTRIES_24(f, v, ...) {.f = (v)}, KT_SLOT_ENTRIES_22(__VA_ARGS__)

#define KT_SLOT_INDICES_(...) \
    .slot_index_make_new = kt_slot_position(KT_SLOT_make_new, {__VA_ARGS__}), \
    .slot_index_print = kt_slot_position(KT_SLOT_print, {__VA_ARGS__}), \
    .slot_index_call = kt_slot_position(KT_SLOT_call, {__VA_ARGS__}), \
    .slot_index_unary_op = kt_slot_position(KT_SLOT_unary_op, {__VA_ARGS__}), \
    .slot_index_binary_op = kt_slot_position(KT_SLOT_binary_op, {__VA_ARGS__}), \
    .slot_index_attr = kt_slot_position(KT_SLOT_attr, {__VA_ARGS__}), \
    .slot_index_subscr = kt_slot_position(KT_SLOT_subscr, {__VA_ARGS__}), \
    .slot_index_iter = kt_slot_position(KT_SLOT_iter, {__VA_ARGS__}), \
    .slot_index_buffer = kt_slot_position(KT_SLOT_buffer, {__VA_ARGS__}), \
    .slot_index_protocol = kt_slot_position(KT_SLOT_protocol, {__VA_ARGS__}), \
    .slot_index_parent = kt_slot_position(KT_SLOT_parent, {__VA_ARGS__}), \
    .slot_index_locals_dict = kt_slot_position(KT_SLOT_locals_dict, {__VA_ARGS__})

// A static record is stored as kt_obj_type_with_slots_t<N>, which has the layout of a
// kt_obj_type_t followed by its N slots, under the symbol of the declared kt_obj_type_t: C++
// lets no compiler but GCC initialise a flexible array member, and the record must stay one
// constant object (no copy, no static constructor).
template <size_t N>
struct kt_obj_type_with_slots_t {
    KT_OBJ_TYPE_HEAD_FIELDS;
    kt_obj_type_slot_t slots[N];
};
static_assert(offsetof(kt_obj_type_with_slots_t<1>, slot_index_make_new) == offsetof(kt_obj_type_t, slot_index_make_new));
static_assert(offsetof(kt_obj_type_with_slots_t<1>, slots) == offsetof(kt_obj_type_t, slots));
static_assert(sizeof(kt_obj_type_with_slots_t<3>) == sizeof(kt_obj_type_t) + 3 * sizeof(kt_obj_type_slot_t));

// The record is named type_name in the object file (a global's symbol is its plain name), so
// every `extern const kt_obj_type_t type_name` reaches it; type_name##_record is never used.
// Records are therefore defined in the global namespace, never in an unnamed one (the link
// would miss the declared name).
#define KT_DEFINE_CONST_OBJ_TYPE(type_name, name_qstr, type_flags, ...)                                  \
    extern const kt_obj_type_t type_name;                                                               \
    extern constinit const kt_obj_type_with_slots_t<KT_PP_NARG(__VA_ARGS__) / 2> type_name##_record     \
        __asm__(#type_name) = {                                                                         \
        .base = {&kt_type_type},                                                                        \
        .flags = (uint16_t)(type_flags),                                                                \
        .name = (uint16_t)(name_qstr),                                                                  \
        KT_SLOT_INDICES_(KT_PP_CAT(KT_SLOT_KINDS_, KT_PP_NARG(__VA_ARGS__))(__VA_ARGS__)),             \
        .slots = {KT_PP_CAT(KT_SLOT_ENTRIES_, KT_PP_NARG(__VA_ARGS__))(__VA_ARGS__)},                  \
    }

// ---- Constant objects ------------------------------------------------------------------------------

// Ellipsis and NotImplemented.
struct kt_obj_singleton_t {
    kt_obj_base_t base;
    qstr name;
};

extern const kt_obj_type_t kt_type_type;
extern const kt_obj_type_t kt_type_object;
extern const kt_obj_type_t kt_type_NoneType;
extern const kt_obj_type_t kt_type_bool;
extern const kt_obj_type_t kt_type_singleton;
extern const kt_obj_type_t kt_type_int;
extern const kt_obj_type_t kt_type_float;
extern const kt_obj_type_t kt_type_str;
extern const kt_obj_type_t kt_type_bytes;
extern const kt_obj_type_t kt_type_tuple;
extern const kt_obj_type_t kt_type_list;
extern const kt_obj_type_t kt_type_dict;
extern const kt_obj_type_t kt_type_polymorph_iter;

extern const kt_obj_singleton_t kt_const_ellipsis_obj;
extern const kt_obj_singleton_t kt_const_notimplemented_obj;
#define kt_const_ellipsis (KT_ROM_PTR(&kt_const_ellipsis_obj))
#define kt_const_notimplemented (KT_ROM_PTR(&kt_const_notimplemented_obj))

// ---- Type access and allocation ------------------------------------------------------------------------

// The type of a word that is not a pointer to an object.
const kt_obj_type_t *kt_obj_get_immediate_type(kt_obj_t o);
// Inline for the pointer case, which is most of them and costs one load.
inline const kt_obj_type_t *kt_obj_get_type(kt_obj_t o) {
    if (kt_obj_is_obj(o)) {
        return ((const kt_obj_base_t *)KT_OBJ_TO_PTR(o))->type;
    }
    return kt_obj_get_immediate_type(o);
}
const char *kt_obj_get_type_str(kt_obj_t o);
inline qstr kt_obj_get_type_qstr(kt_obj_t o) { return kt_obj_get_type(o)->name; }
// True when o is a pointer to an object of exactly type t.
inline bool kt_obj_is_exact_type(kt_obj_t o, const kt_obj_type_t *t) {
    return kt_obj_is_obj(o) && ((const kt_obj_base_t *)KT_OBJ_TO_PTR(o))->type == t;
}

void *kt_obj_malloc_helper(size_t num_bytes, const kt_obj_type_t *type);
void *kt_obj_malloc_with_finaliser_helper(size_t num_bytes, const kt_obj_type_t *type);
#define kt_obj_malloc(struct_type, obj_type) ((struct_type *)kt_obj_malloc_helper(sizeof(struct_type), obj_type))
#define kt_obj_malloc_var(struct_type, var_type, n, obj_type) \
    ((struct_type *)kt_obj_malloc_helper(m_size_add(sizeof(struct_type), m_size_mul(sizeof(var_type), (n))), obj_type))
#define kt_obj_malloc_with_finaliser(struct_type, obj_type) \
    ((struct_type *)kt_obj_malloc_with_finaliser_helper(sizeof(struct_type), obj_type))

kt_obj_t kt_identity(kt_obj_t self);

// ---- Truth, equality, identity --------------------------------------------------------------------------

bool kt_obj_is_true(kt_obj_t o);
kt_obj_t kt_obj_equal_not_equal(kt_binary_op_t op, kt_obj_t a, kt_obj_t b);
bool kt_obj_equal(kt_obj_t a, kt_obj_t b);
// How containers compare items: the same object counts as equal before == is asked, so a NaN is
// found in a list that holds it.
inline bool kt_obj_same_or_equal(kt_obj_t a, kt_obj_t b) { return a == b || kt_obj_equal(a, b); }
kt_obj_t kt_obj_id(kt_obj_t o);
bool kt_obj_is_callable(kt_obj_t o);
// The hash of a map or set key as a small int; TypeError for unhashable objects.
kt_obj_t kt_obj_hash(kt_obj_t o);

// ---- Conversions ----------------------------------------------------------------------------------------

bool kt_obj_get_int_maybe(kt_obj_t o, kt_int_t *value);
kt_int_t kt_obj_get_int(kt_obj_t o);
// As kt_obj_get_int_maybe for an index or slice bound: an integer beyond the machine range gives
// the extreme value of its sign, which lies past the end of every sequence.
bool kt_obj_get_index_maybe(kt_obj_t o, kt_int_t *value);
kt_int_t kt_obj_get_int_truncated(kt_obj_t o);
bool kt_obj_get_float_maybe(kt_obj_t o, kt_float_t *value);
kt_float_t kt_obj_get_float(kt_obj_t o);
bool kt_obj_get_complex_maybe(kt_obj_t o, kt_float_t *real, kt_float_t *imag);
void kt_obj_get_complex(kt_obj_t o, kt_float_t *real, kt_float_t *imag);
void kt_obj_get_array(kt_obj_t o, size_t *len, kt_obj_t **items);
void kt_obj_get_array_fixed_n(kt_obj_t o, size_t len, kt_obj_t **items);

// ---- Containers -----------------------------------------------------------------------------------------

size_t kt_get_index(const kt_obj_type_t *type, size_t len, kt_obj_t index, bool is_slice);
kt_obj_t kt_obj_len_maybe(kt_obj_t o);
kt_obj_t kt_obj_len(kt_obj_t o);
kt_obj_t kt_obj_subscr(kt_obj_t base, kt_obj_t index, kt_obj_t value);
kt_obj_t kt_obj_generic_subscript_getiter(kt_obj_t o, kt_obj_iter_buf_t *iter_buf);
bool kt_get_buffer(kt_obj_t o, kt_buffer_info_t *info, kt_uint_t flags);
void kt_get_buffer_raise(kt_obj_t o, kt_buffer_info_t *info, kt_uint_t flags);

// ---- Printing and protocols -------------------------------------------------------------------------------

void kt_obj_print_helper(const kt_print_t *print, kt_obj_t o, kt_print_kind_t kind);
void kt_obj_print(kt_obj_t o, kt_print_kind_t kind);
// The object's text as a str: str() for PRINT_STR, repr() for PRINT_REPR.
kt_obj_t kt_obj_text(kt_obj_t o, kt_print_kind_t kind);
void kt_obj_print_exception(const kt_print_t *print, kt_obj_t exc);
void kt_obj_print_exception_with_limit(const kt_print_t *print, kt_obj_t exc, kt_int_t limit);

const void *kt_proto_get(uint16_t name, kt_obj_t o);
const void *kt_proto_get_or_throw(uint16_t name, kt_obj_t o);

// Heap consistency hook run after each subscript; empty on this board.
inline void assert_heap_ok() {}
