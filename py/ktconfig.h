// Machine-word types and build switches of the Ketch core.
#pragma once

#include <cstddef>
#include <cstdint>

// The object word holds pointers, so the whole core assumes a 32-bit address space.
static_assert(sizeof(void *) == 4, "the Ketch core needs 32-bit pointers");

typedef int32_t kt_int_t;   // a signed machine word: the range of get_int and %d
typedef uint32_t kt_uint_t; // an unsigned machine word
typedef float kt_float_t;   // floats are single precision, as on the board's FPU

// Collect before every heap allocation (finds roots that only the conservative scan misses).
#ifndef KETCH_GC_STRESS
#define KETCH_GC_STRESS (0)
#endif

// Verify every code block the compiler writes before it runs; a rejection is fatal.
#ifndef KETCH_VERIFY_COMPILED
#define KETCH_VERIFY_COMPILED (0)
#endif

// Bytes per heap block.
#define KT_BYTES_PER_BLOCK (16)

// Entries of the collector's explicit mark stack.
#define KT_GC_STACK_SIZE (64)

#define KT_LIKELY(x) __builtin_expect(!!(x), 1)
#define KT_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define KT_NORETURN [[noreturn]]
// A rarely taken path kept out of its caller, so the common one stays short.
#define KT_NOINLINE __attribute__((noinline))

// AddressSanitizer is on: GCC says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KT_ASAN (1)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_ASAN (1)
#endif
#endif
#ifndef KT_ASAN
#define KT_ASAN (0)
#endif

// For static tables holding object words made from addresses (KT_ROM_PTR). GCC evaluates such
// a cast as a constant and checks the promise; clang refuses it in a constant expression but
// still emits the table as data, and the no_static_constructors tests check that it does.
#if defined(__clang__)
#define KT_CONSTINIT
#else
#define KT_CONSTINIT constinit
#endif
