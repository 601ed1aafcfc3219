// random: a xoshiro128** generator (small state, fast, good statistical quality; not for
// secrets) in the class Random, whose objects each keep their own; the module's functions are
// the methods of a hidden one, as in CPython. seed(n) makes every later result repeatable; until
// the first seed a generator is seeded from the entropy source. SystemRandom draws every value
// from the entropy source itself, so it has no state to seed, save or restore.

#include <cmath>
#include <cstring>

#include "extmod/modrandom.h"
#include "extmod/util_int.h"
#include "lib/rtos/random.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"

// Serves a script-level random module from one 32-bit source, kt_random_next32, which steps a
// seeded state or, when the state's system flag is set, reads the entropy source. Integer draws
// reach it through random_bits or kt_random_below_u32, float draws scale its words to [0, 1), and
// normal values combine two such fractions. Script methods turn their self argument into a state
// with kt_random_state_of, so the same functions serve Random objects, SystemRandom objects and
// the hidden object bound to the module's functions. Seeding happens lazily at the first draw or
// getstate, and reseeding also drops a kept normal value.
constexpr int KT_EIO = 5;

// Both classes and the hidden object use this layout. The base comes first, so an object pointer
// is also a pointer to its header, and the state sits inside the object, so it lives exactly as
// long as the object does.
struct random_obj_t {
    kt_obj_base_t base;
    kt_random_state_t state;
};

// Declared ahead of their definitions because the hidden object and kt_random_state_of need the
// address of Random's type before its method table exists.
extern const kt_obj_type_t random_Random_type;
extern const kt_obj_type_t random_SystemRandom_type;

namespace {

// The hidden object behind the module's functions, kept across program runs like the board's
// other supervisor-lifetime state.
constinit random_obj_t hidden = {{&random_Random_type}, {}};

// Advances *x by an odd constant, then scrambles the sum with shifts and multiplications. Because
// *x moves on, repeated calls with the same variable give different outputs, which is how one
// 64-bit seed fills 128 bits of state.
uint64_t splitmix64(uint64_t *x) {
    uint64_t z = (*x += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Every seed, zero included, gives a state that is not all zeros.
void seed_from_u64(kt_random_state_t *g, uint64_t seed) {
    // The initialisers run left to right, so a takes the first output and b the second. Swapping
    // them would change the sequence that a given seed produces.
    uint64_t a = splitmix64(&seed), b = splitmix64(&seed);
    g->s[0] = (uint32_t)a;
    g->s[1] = (uint32_t)(a >> 32);
    g->s[2] = (uint32_t)b;
    // Setting the low bit of the last word keeps the state nonzero whatever the mixing gave. An
    // all-zero state would step to itself forever.
    g->s[3] = (uint32_t)(b >> 32) | 1u;
    g->seeded = true;
    // A normal value kept from the old sequence would otherwise be the first gauss() result after
    // reseeding, and the results would not repeat.
    g->has_gauss_next = false;
}

// Used for an explicit seed of None and for the first use of an unseeded generator. It does not
// raise when entropy fails, but derives a seed from the present state instead, so g must hold
// initialised words on entry.
void seed_from_entropy(kt_random_state_t *g) {
    uint64_t words[2] = {0, 0};
    if (sys_csrand_get(words, sizeof words) != 0) {
        // No entropy to be had: at least do not repeat the previous sequence, nor the hidden one's.
        words[0] = ((uint64_t)g->s[0] << 32 | g->s[1]) + 0x5bd1e995u + hidden.state.s[2];
    }
    // Folds both words into one 64-bit seed. The odd multiplier stops two equal words from
    // cancelling each other to zero in the XOR.
    seed_from_u64(g, words[0] ^ (words[1] * 0x9e3779b97f4a7c15u));
}

} // namespace

// Accepts Random and types derived from it, which includes SystemRandom through its parent link,
// and raises for other objects. The pointer returned points into the object, so changes made
// through it are changes to the generator itself.
kt_random_state_t *kt_random_state_of(kt_obj_t self) {
    return &((random_obj_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &random_Random_type)))->state;
}

// The one place where random words are made. The system flag is tested first, so a SystemRandom
// draw neither reads nor changes the state words.
uint32_t kt_random_next32(kt_random_state_t *g) {
    if (g->system) {
        uint32_t word;
        // A failed read raises instead of falling back to the seeded generator, unlike
        // seed_from_entropy, so a caller can't mistake generator output for system entropy.
        if (sys_csrand_get(&word, sizeof word) != 0) {
            kt_raise_OSError(KT_EIO);
        }
        return word;
    }
    // Seeds on first use, so a zero-initialised state such as the hidden object's needs no setup
    // call before drawing.
    if (!g->seeded) {
        seed_from_entropy(g);
    }
    uint32_t *s = g->s;
    // The result comes from s[1] as it stands before the step: times 5, rotated left by 7, times
    // 9.
    uint32_t result = s[1] * 5;
    result = ((result << 7) | (result >> 25)) * 9;
    // t must be taken before s[1] changes below. The XORs also depend on their order, since later
    // ones read words that earlier ones have updated.
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = (s[3] << 11) | (s[3] >> 21);
    return result;
}

// By rejection, so that no value is favoured.
uint32_t kt_random_below_u32(kt_random_state_t *g, uint32_t bound) {
    // The bit length of bound, which must be at least 1 because __builtin_clz(0) is undefined. For
    // bound 6 it is 3, so the loop draws 0 to 7 and redraws on 6 and 7. As bound has its top bit
    // set within that length, at least half of the possible draws are accepted.
    unsigned bits = 32 - (unsigned)__builtin_clz(bound);
    uint32_t r;
    do {
        r = bits == 32 ? kt_random_next32(g) : kt_random_next32(g) >> (32 - bits);
    } while (r >= bound);
    return r;
}

// Scales a word by 2^-32, giving 0 up to 1 - 2^-32. A double holds the 32-bit word exactly, so
// rounding can't produce 1.0.
double kt_random_unit_double(kt_random_state_t *g) { return kt_random_next32(g) * (1.0 / 4294967296.0); }

namespace {

// Gives an int of k random bits, taken from the high end of the words. k = 0 gives 0 without a
// draw, which also avoids a shift by 32, undefined for a 32-bit value.
kt_obj_t random_bits(kt_random_state_t *g, size_t k) {
    if (k <= 32) {
        return kt_obj_new_int_from_uint(k == 0 ? 0 : kt_random_next32(g) >> (32 - k));
    }
    // Larger values are built from the most significant word down, and the first word is trimmed
    // to the odd bits. For k = 40 there are two words: the first is shifted right by 24 to leave 8
    // bits, then the second adds 32 below them.
    size_t words = (k + 31) / 32;
    kt_obj_t result = kt_obj_new_small_int(0);
    for (size_t i = 0; i < words; i++) {
        uint32_t w = kt_random_next32(g);
        if (i == 0 && k % 32 != 0) {
            w >>= 32 - k % 32;
        }
        result = kt_binary_op(KT_BINARY_OP_LSHIFT, result, kt_obj_new_small_int(32));
        result = kt_binary_op(KT_BINARY_OP_OR, result, kt_obj_new_int_from_uint(w));
    }
    return result;
}

// A uniform int in [0, n) for an int n >= 1.
kt_obj_t random_below(kt_random_state_t *g, kt_obj_t n) {
    if (kt_obj_is_small_int(n) && kt_obj_small_int_value(n) > 0) {
        return kt_obj_new_int_from_uint(kt_random_below_u32(g, (uint32_t)kt_obj_small_int_value(n)));
    }
    // Rejection again, on int objects of arbitrary size. For n = 2^40 the length is 41 bits, so
    // about half the draws are repeated.
    size_t k = kt_util_int_bit_length(n);
    kt_obj_t r;
    do {
        r = random_bits(g, k);
    } while (!kt_util_int_less(r, n));
    return r;
}

// The 64-bit FNV-1a hash: XOR a byte in, then multiply, with wraparound. It sees bytes and not
// their type, so a str and a bytes object with the same data seed alike.
uint64_t fnv1a(const uint8_t *data, size_t len) {
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < len; i++) {
        h = (h ^ data[i]) * 0x100000001b3u;
    }
    return h;
}

// The magnitude folded 32 bits at a time; any value below 2^32 is its own seed.
uint64_t int_seed(kt_obj_t n) {
    // The sign is dropped, so 5 and -5 give the same sequence.
    if (kt_util_int_sign(n) < 0) {
        n = kt_unary_op(KT_UNARY_OP_NEGATIVE, n);
    }
    uint64_t h = 0;
    size_t words = (kt_util_int_bit_length(n) + 31) / 32;
    for (size_t i = 0; i < words; i++) {
        // Brings the next 32 bits down to the bottom, highest chunk first. Higher chunks are still
        // present above them and are cut off by the cast to uint32_t. For 2^32 + 7 the chunks are
        // 1 and then 7, so h ends as the multiplier plus 7.
        kt_obj_t shifted = kt_binary_op(KT_BINARY_OP_RSHIFT, n, kt_obj_new_small_int((kt_int_t)(32 * (words - 1 - i))));
        uint32_t chunk = kt_obj_is_small_int(shifted) ? (uint32_t)kt_obj_small_int_value(shifted)
                                                      : (uint32_t)kt_obj_int_get_truncated(shifted);
        h = h * 0x9e3779b97f4a7c15u + chunk;
    }
    return h;
}

// Reduces a seed object to 64 bits according to its type. An unsupported type raises before the
// state is touched, so a failed seed() leaves the generator as it was.
void seed_with(kt_random_state_t *g, kt_obj_t a) {
    if (a == kt_const_none) {
        seed_from_entropy(g);
    } else if (kt_util_is_int(a)) {
        seed_from_u64(g, int_seed(kt_util_int_arg(a)));
    } else if (kt_obj_is_str_or_bytes(a)) {
        size_t len;
        const char *data = kt_obj_str_get_data(a, &len);
        seed_from_u64(g, fnv1a((const uint8_t *)data, len));
    } else if (kt_obj_is_float(a)) {
        // A float is seeded through its hash, and the signed cast extends a negative hash to 64
        // bits.
        seed_from_u64(g, (uint64_t)(int64_t)kt_obj_small_int_value(kt_obj_hash(a)));
    } else {
        kt_raise_TypeError(KT_ERROR_TEXT("The only supported seed types are: None, int, float, str and bytes"));
    }
}

// seed(a=None, version=2); every version seeds alike.
constinit const kt_arg_t seed_args[] = {
    {KT_QSTR_a, KT_ARG_OBJ, {.u_obj = kt_const_none}},
    {KT_QSTR_version, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(2)}},
};

kt_obj_t random_seed(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t vals[2];
    // args[0] is the generator object, so parsing starts one argument later. The version is parsed
    // for the signature but its value isn't read.
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(seed_args), seed_args, vals);
    seed_with(kt_random_state_of(args[0]), vals[0].u_obj);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(random_seed_obj, 1, random_seed);

kt_obj_t random_getrandbits(kt_obj_t self, kt_obj_t k_in) {
    kt_int_t k = kt_obj_get_int(kt_util_int_arg(k_in));
    // Must come before the cast to size_t, which would turn a negative count into a huge one.
    if (k < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("number of bits must be non-negative"));
    }
    return random_bits(kt_random_state_of(self), (size_t)k);
}
KT_DEFINE_CONST_FUN_OBJ_2(random_getrandbits_obj, random_getrandbits);

KT_NORETURN void raise_empty_range() { kt_raise_ValueError(KT_ERROR_TEXT("empty range for randrange()")); }

// Picks an index among the values of the range, then maps it back to a value. A null stop marks
// the one-argument form, where start is really the upper bound and step isn't looked at.
kt_obj_t randrange(kt_random_state_t *g, kt_obj_t start, kt_obj_t stop, kt_obj_t step) {
    kt_obj_t one = kt_obj_new_small_int(1);
    if (stop == KT_OBJ_NULL) {
        if (kt_util_int_sign(start) <= 0) {
            raise_empty_range();
        }
        return random_below(g, start);
    }
    int step_sign = kt_util_int_sign(step);
    if (step_sign == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("zero step for randrange()"));
    }
    kt_obj_t width = kt_binary_op(KT_BINARY_OP_SUBTRACT, stop, start);
    // The number of values: ceil(width / step), rounded away from the start.
    kt_obj_t count = width;
    if (step != one) {
        // Adding step less its sign makes the floor division round up. For (0, 10, 3) this is (10
        // + 2) // 3 = 4 values: 0, 3, 6, 9. For (10, 0, -3) it is (-10 - 2) // -3 = 4 values: 10,
        // 7, 4, 1.
        kt_obj_t adjust = kt_binary_op(KT_BINARY_OP_SUBTRACT, step, kt_obj_new_small_int(step_sign));
        count = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, kt_binary_op(KT_BINARY_OP_ADD, width, adjust), step);
    }
    // Zero means start equals stop, and a negative count means the step leads away from stop.
    // random_below needs a count of at least 1.
    if (kt_util_int_sign(count) <= 0) {
        raise_empty_range();
    }
    kt_obj_t offset = random_below(g, count);
    if (step != one) {
        offset = kt_binary_op(KT_BINARY_OP_MULTIPLY, offset, step);
    }
    return kt_binary_op(KT_BINARY_OP_ADD, start, offset);
}

kt_obj_t random_randrange(size_t n_args, const kt_obj_t *args) {
    kt_obj_t start = kt_util_int_arg(args[1]);
    kt_obj_t stop = n_args > 2 ? kt_util_int_arg(args[2]) : KT_OBJ_NULL;
    kt_obj_t step = n_args > 3 ? kt_util_int_arg(args[3]) : kt_obj_new_small_int(1);
    return randrange(kt_random_state_of(args[0]), start, stop, step);
}
// The limits count self, so a script passes one to three arguments.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(random_randrange_obj, 2, 4, random_randrange);

// Includes both ends by asking randrange for a stop of b + 1. randint(3, 3) therefore gives 3,
// while b below a ends in randrange's empty range error.
kt_obj_t random_randint(kt_obj_t self, kt_obj_t a, kt_obj_t b) {
    kt_obj_t one = kt_obj_new_small_int(1);
    return randrange(kt_random_state_of(self), kt_util_int_arg(a),
                     kt_binary_op(KT_BINARY_OP_ADD, kt_util_int_arg(b), one), one);
}
KT_DEFINE_CONST_FUN_OBJ_3(random_randint_obj, random_randint);

kt_obj_t random_choice(kt_obj_t self, kt_obj_t seq) {
    kt_obj_t len = kt_obj_len(seq);
    // Checked here because random_below requires a bound of at least 1.
    if (kt_util_int_sign(len) == 0) {
        kt_raise_IndexError(KT_ERROR_TEXT("Cannot choose from an empty sequence"));
    }
    return kt_obj_subscr(seq, random_below(kt_random_state_of(self), len), KT_OBJ_SENTINEL);
}
KT_DEFINE_CONST_FUN_OBJ_2(random_choice_obj, random_choice);

// 24 random bits: every float in [0, 1) that single precision spaces evenly.
kt_float_t random_unit(kt_random_state_t *g) { return (kt_float_t)(kt_random_next32(g) >> 8) * (1.0f / 16777216.0f); }

// Dropping to 24 bits lets the word fit a single-precision float exactly. A full 32-bit word could
// round up and make the result 1.0.
kt_obj_t random_random(kt_obj_t self) { return kt_obj_new_float(random_unit(kt_random_state_of(self))); }
KT_DEFINE_CONST_FUN_OBJ_1(random_random_obj, random_random);

// The ends may come in either order: for (10, 0) a fraction of 0.25 gives 7.5. Rounding in the
// final addition can make the result equal b even though the fraction stays below 1.
kt_obj_t random_uniform(kt_obj_t self, kt_obj_t a_in, kt_obj_t b_in) {
    kt_float_t a = kt_obj_get_float(a_in);
    kt_float_t b = kt_obj_get_float(b_in);
    return kt_obj_new_float(a + (b - a) * random_unit(kt_random_state_of(self)));
}
KT_DEFINE_CONST_FUN_OBJ_3(random_uniform_obj, random_uniform);

// Box-Muller: two independent standard normal values from two uniform ones. 1 - u is never 0,
// so the logarithm is finite.
void normal_pair(kt_random_state_t *g, double *first, double *second) {
    // The angle takes the first word and the radius the second. Keeping these as separate
    // statements fixes the order, which a repeatable seed depends on.
    double angle = kt_random_unit_double(g) * 6.283185307179586;
    // 1 - u lies between 2^-32 and 1, so the radius runs from 0 to about 6.66, which bounds how
    // far from the mean a result can fall.
    double radius = std::sqrt(-2.0 * std::log(1.0 - kt_random_unit_double(g)));
    *first = std::cos(angle) * radius;
    *second = std::sin(angle) * radius;
}

// Null defaults mark an omitted argument; scaled_normal replaces them with mean 0.0 and deviation
// 1.0.
constinit const kt_arg_t normal_args[] = {
    {KT_QSTR_mu, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_sigma, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
};

// Shared body of gauss() and normalvariate(). With use_pair, two words serve two calls; without
// it, each call draws two words, drops the second value and leaves one kept by gauss() in place.
kt_obj_t scaled_normal(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args, bool use_pair) {
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(normal_args), normal_args, vals);
    kt_random_state_t *g = kt_random_state_of(args[0]);
    // Both arguments are converted before drawing, so a bad one raises without using up random
    // words or the kept value.
    double mu = vals[0].u_obj == KT_OBJ_NULL ? 0.0 : kt_obj_get_float(vals[0].u_obj);
    double sigma = vals[1].u_obj == KT_OBJ_NULL ? 1.0 : kt_obj_get_float(vals[1].u_obj);
    double z, other;
    if (use_pair && g->has_gauss_next) {
        // The kept value is stored unscaled, so it takes the mean and deviation of the call that
        // uses it. A kept 0.4 becomes 102 for gauss(100, 5).
        z = g->gauss_next;
        g->has_gauss_next = false;
    } else {
        normal_pair(g, &z, &other);
        if (use_pair) {
            g->gauss_next = other;
            g->has_gauss_next = true;
        }
    }
    return kt_obj_new_float((kt_float_t)(mu + z * sigma));
}

kt_obj_t random_gauss(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return scaled_normal(n_args, args, kw_args, true);
}
KT_DEFINE_CONST_FUN_OBJ_KW(random_gauss_obj, 1, random_gauss);

// The same distribution without the kept value, so calls never share state.
kt_obj_t random_normalvariate(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return scaled_normal(n_args, args, kw_args, false);
}
KT_DEFINE_CONST_FUN_OBJ_KW(random_normalvariate_obj, 1, random_normalvariate);

// ---- The state as a value ----
// getstate() gives (STATE_VERSION, (four 32-bit words), kept normal value or None); setstate takes
// it back. Only states this generator gave are accepted.
constexpr kt_int_t STATE_VERSION = 1000;

kt_obj_t random_getstate(kt_obj_t self) {
    kt_random_state_t *g = kt_random_state_of(self);
    // An unseeded state has no meaningful words yet. Seeding first makes the tuple describe the
    // sequence that later draws will really follow.
    if (!g->seeded) {
        seed_from_entropy(g);
    }
    kt_obj_t words[4];
    for (int i = 0; i < 4; i++) {
        words[i] = kt_obj_new_int_from_uint(g->s[i]);
    }
    kt_obj_t state[3] = {kt_obj_new_small_int(STATE_VERSION), kt_obj_new_tuple(4, words),
                         g->has_gauss_next ? kt_obj_new_float((kt_float_t)g->gauss_next) : kt_const_none};
    return kt_obj_new_tuple(3, state);
}
KT_DEFINE_CONST_FUN_OBJ_1(random_getstate_obj, random_getstate);

KT_NORETURN void raise_bad_state() { kt_raise_ValueError(KT_ERROR_TEXT("state is not one this generator gave")); }

// Checks type, sign and length before reading, so the truncating read below can't silently drop
// bits of an oversized value.
uint32_t state_word(kt_obj_t o) {
    if (!kt_util_is_int(o) || kt_util_int_sign(o) < 0 || kt_util_int_bit_length(o) > 32) {
        raise_bad_state();
    }
    return kt_obj_is_small_int(o) ? (uint32_t)kt_obj_small_int_value(o) : (uint32_t)kt_obj_int_get_truncated(o);
}

// Builds the new state in a local and copies it over at the end. A bad tuple raises on the way
// there and leaves the generator unchanged.
kt_obj_t random_setstate(kt_obj_t self, kt_obj_t state_in) {
    if (!kt_obj_is_exact_type(state_in, &kt_type_tuple)) {
        // Separates the two errors: a value without a length, such as 5, is a TypeError, while a
        // list or another sized object is a ValueError.
        if (kt_obj_len_maybe(state_in) == KT_OBJ_NULL) {
            kt_raise_TypeError(KT_ERROR_TEXT("state must be a tuple"));
        }
        raise_bad_state();
    }
    size_t n;
    kt_obj_t *state;
    kt_obj_tuple_get(state_in, &n, &state);
    // The length is tested first, so the element reads that follow stay within the tuple.
    if (n != 3 || state[0] != kt_obj_new_small_int(STATE_VERSION) || !kt_obj_is_exact_type(state[1], &kt_type_tuple)) {
        raise_bad_state();
    }
    size_t n_words;
    kt_obj_t *words;
    kt_obj_tuple_get(state[1], &n_words, &words);
    if (n_words != 4) {
        raise_bad_state();
    }
    kt_random_state_t next = {};
    for (int i = 0; i < 4; i++) {
        next.s[i] = state_word(words[i]);
    }
    if ((next.s[0] | next.s[1] | next.s[2] | next.s[3]) == 0) {
        raise_bad_state(); // the one state the generator never leaves
    }
    next.seeded = true;
    // The copy below replaces the whole struct, so the flag has to be carried over from the
    // present state.
    next.system = kt_random_state_of(self)->system;
    next.has_gauss_next = state[2] != kt_const_none;
    next.gauss_next = next.has_gauss_next ? kt_obj_get_float(state[2]) : 0.0;
    *kt_random_state_of(self) = next;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(random_setstate_obj, random_setstate);

// ---- The class ----

// Random(x=None): a generator of its own, seeded with x (from the entropy source for None).
kt_obj_t random_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    random_obj_t *o = kt_obj_malloc(random_obj_t, type);
    // Cleared before seeding because seed_from_entropy may read the old words, and because seeding
    // doesn't set the system flag.
    o->state = {};
    seed_with(&o->state, n_args > 0 ? args[0] : kt_const_none);
    return KT_OBJ_FROM_PTR(o);
}

// The methods that draw values, which SystemRandom shares (a native type's attributes come from
// its own table only).
#define RANDOM_DRAW_METHODS \
    {KT_ROM_QSTR(KT_QSTR_getrandbits), KT_ROM_PTR(&random_getrandbits_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_randrange), KT_ROM_PTR(&random_randrange_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_randint), KT_ROM_PTR(&random_randint_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_choice), KT_ROM_PTR(&random_choice_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_random), KT_ROM_PTR(&random_random_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_uniform), KT_ROM_PTR(&random_uniform_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_gauss), KT_ROM_PTR(&random_gauss_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_normalvariate), KT_ROM_PTR(&random_normalvariate_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_shuffle), KT_ROM_PTR(&random_shuffle_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_sample), KT_ROM_PTR(&random_sample_obj)}, \
    {KT_ROM_QSTR(KT_QSTR_choices), KT_ROM_PTR(&random_choices_obj)},

// A new drawing method belongs in RANDOM_DRAW_METHODS, where both classes pick it up. To be a
// module function as well, it needs a HIDDEN_METHOD line and an entry in the module's globals.
KT_CONSTINIT const kt_rom_map_elem_t random_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_seed), KT_ROM_PTR(&random_seed_obj)},
    {KT_ROM_QSTR(KT_QSTR_getstate), KT_ROM_PTR(&random_getstate_obj)},
    {KT_ROM_QSTR(KT_QSTR_setstate), KT_ROM_PTR(&random_setstate_obj)},
    RANDOM_DRAW_METHODS
};
KT_DEFINE_CONST_DICT(random_locals, random_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(random_Random_type, KT_QSTR_Random, KT_TYPE_FLAG_NONE, make_new, random_make_new,
                         locals_dict, &random_locals);

namespace {

// SystemRandom(x=None): x is taken and ignored, as seed() is.
kt_obj_t system_random_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)args;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    random_obj_t *o = kt_obj_malloc(random_obj_t, type);
    o->state = {};
    // Marked as seeded so that nothing tries to seed it. The system flag is what sends
    // kt_random_next32 to the entropy source.
    o->state.seeded = true;
    o->state.system = true;
    return KT_OBJ_FROM_PTR(o);
}

// Parses with the same table as Random's seed(), so wrong arguments still raise, then discards the
// values.
kt_obj_t system_random_seed(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(seed_args), seed_args, vals);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(system_random_seed_obj, 1, system_random_seed);

// Shared by getstate() and setstate() below; as it doesn't return, neither needs a return
// statement.
KT_NORETURN void raise_no_state() {
    kt_raise_NotImplementedError(KT_ERROR_TEXT("System entropy source does not have state."));
}

kt_obj_t system_random_getstate(kt_obj_t self) {
    (void)self;
    raise_no_state();
}
KT_DEFINE_CONST_FUN_OBJ_1(system_random_getstate_obj, system_random_getstate);

kt_obj_t system_random_setstate(kt_obj_t self, kt_obj_t state) {
    (void)self;
    (void)state;
    raise_no_state();
}
KT_DEFINE_CONST_FUN_OBJ_2(system_random_setstate_obj, system_random_setstate);

// Replaces the three state methods with versions that suit a generator without state, and keeps
// the drawing methods unchanged.
KT_CONSTINIT const kt_rom_map_elem_t system_random_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_seed), KT_ROM_PTR(&system_random_seed_obj)},
    {KT_ROM_QSTR(KT_QSTR_getstate), KT_ROM_PTR(&system_random_getstate_obj)},
    {KT_ROM_QSTR(KT_QSTR_setstate), KT_ROM_PTR(&system_random_setstate_obj)},
    RANDOM_DRAW_METHODS
};
KT_DEFINE_CONST_DICT(system_random_locals, system_random_locals_table);

} // namespace

// Random's methods draw through the state's entropy flag.
KT_DEFINE_CONST_OBJ_TYPE(random_SystemRandom_type, KT_QSTR_SystemRandom, KT_TYPE_FLAG_NONE, make_new,
                         system_random_make_new, parent, &random_Random_type, locals_dict, &system_random_locals);

namespace {

// The module's functions: the methods bound to the hidden generator.
#define HIDDEN_METHOD(name) \
    KT_CONSTINIT const kt_obj_bound_meth_t random_module_##name = {{&kt_type_bound_meth}, KT_ROM_PTR(&random_##name##_obj), KT_ROM_PTR(&hidden)}

// Each line makes a constant bound method that pairs a Random method with the hidden object, so
// random.seed(1) runs random_seed with that object as args[0].
HIDDEN_METHOD(seed);
HIDDEN_METHOD(getstate);
HIDDEN_METHOD(setstate);
HIDDEN_METHOD(getrandbits);
HIDDEN_METHOD(randrange);
HIDDEN_METHOD(randint);
HIDDEN_METHOD(choice);
HIDDEN_METHOD(random);
HIDDEN_METHOD(uniform);
HIDDEN_METHOD(gauss);
HIDDEN_METHOD(normalvariate);
HIDDEN_METHOD(shuffle);
HIDDEN_METHOD(sample);
HIDDEN_METHOD(choices);

// The hidden object itself is also reachable, as _inst. Drawing from it and calling the module's
// functions advance the same state.
KT_CONSTINIT const kt_rom_map_elem_t random_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_random)},
    {KT_ROM_QSTR(KT_QSTR_Random), KT_ROM_PTR(&random_Random_type)},
    {KT_ROM_QSTR(KT_QSTR_SystemRandom), KT_ROM_PTR(&random_SystemRandom_type)},
    {KT_ROM_QSTR(KT_QSTR__inst), KT_ROM_PTR(&hidden)},
    {KT_ROM_QSTR(KT_QSTR_seed), KT_ROM_PTR(&random_module_seed)},
    {KT_ROM_QSTR(KT_QSTR_getstate), KT_ROM_PTR(&random_module_getstate)},
    {KT_ROM_QSTR(KT_QSTR_setstate), KT_ROM_PTR(&random_module_setstate)},
    {KT_ROM_QSTR(KT_QSTR_getrandbits), KT_ROM_PTR(&random_module_getrandbits)},
    {KT_ROM_QSTR(KT_QSTR_randrange), KT_ROM_PTR(&random_module_randrange)},
    {KT_ROM_QSTR(KT_QSTR_randint), KT_ROM_PTR(&random_module_randint)},
    {KT_ROM_QSTR(KT_QSTR_choice), KT_ROM_PTR(&random_module_choice)},
    {KT_ROM_QSTR(KT_QSTR_random), KT_ROM_PTR(&random_module_random)},
    {KT_ROM_QSTR(KT_QSTR_uniform), KT_ROM_PTR(&random_module_uniform)},
    {KT_ROM_QSTR(KT_QSTR_gauss), KT_ROM_PTR(&random_module_gauss)},
    {KT_ROM_QSTR(KT_QSTR_normalvariate), KT_ROM_PTR(&random_module_normalvariate)},
    {KT_ROM_QSTR(KT_QSTR_shuffle), KT_ROM_PTR(&random_module_shuffle)},
    {KT_ROM_QSTR(KT_QSTR_sample), KT_ROM_PTR(&random_module_sample)},
    {KT_ROM_QSTR(KT_QSTR_choices), KT_ROM_PTR(&random_module_choices)},
};
KT_DEFINE_CONST_DICT(random_module_globals, random_module_globals_table);

} // namespace

// A const object at namespace scope has internal linkage in C++ unless an earlier declaration says
// extern, so this line must precede the definition.
extern const kt_obj_module_t random_module;
KT_DEFINE_CONST_MODULE(random_module, random_module_globals);
KT_REGISTER_MODULE(KT_QSTR_random, random_module);
