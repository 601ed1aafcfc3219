// The garbage-collected heap: mark-and-sweep, non-moving, conservative, in 16-byte blocks,
// growing in further areas taken from the port heap.
#pragma once

#include "py/ktconfig.h"

// One heap area; the first is embedded in the state record, the others live in their own
// first bytes.
struct kt_state_mem_area_t {
    kt_state_mem_area_t *next;
    uint8_t *gc_alloc_table_start;
    size_t gc_alloc_table_byte_len;
    uint8_t *gc_finaliser_table_start;
    uint8_t *gc_collect_table_start;
    uint8_t *gc_pool_start;
    uint8_t *gc_pool_end;
    size_t gc_last_free_atb_index; // no free block lies before this ATB byte
    size_t gc_last_used_block;     // highest block that may be in use
};
static_assert(sizeof(kt_state_mem_area_t) == 36, "an added area keeps its record in 36 bytes");

// gc_alloc flags.
#define GC_ALLOC_FLAG_HAS_FINALISER (1)
#define GC_ALLOC_FLAG_DO_NOT_COLLECT (2)

struct gc_info_t {
    size_t total;     // pool bytes over all areas
    size_t used;      // bytes in head and tail blocks
    size_t free;      // bytes in free blocks
    size_t max_free;  // longest run of free blocks, in blocks
    size_t num_1block;
    size_t num_2block;
    size_t max_block; // longest allocation, in blocks
    size_t max_new_split;
};

void gc_init(void *start, void *end);
void gc_add(void *start, void *end);
void gc_deinit();

// Caller locks nest in steps of 2; bit 0 belongs to a running collection.
void gc_lock();
void gc_unlock();
bool gc_is_locked();

void *gc_alloc(size_t n_bytes, unsigned int alloc_flags);
void gc_free(void *ptr);
void *gc_realloc(void *ptr, size_t n_bytes, bool allow_move);
size_t gc_nbytes(const void *ptr); // bytes of the allocation starting at ptr, 0 if none

void gc_collect();
size_t gc_collections(); // how many collections have run
void gc_collect_start();
void gc_collect_root(void **ptrs, size_t len);
void gc_collect_ptr(void *ptr);
void gc_collect_end();
void gc_sweep_all();
// Reachability without a collection: marks from the program's own roots (the state record, the
// frame stack, the port's roots and queued callbacks) but not the machine stack and registers,
// whose dead slots may still hold the addresses of dropped objects; the heap stays locked until
// gc_unmark, and nothing is freed.
void gc_mark_without_machine_stack();
bool gc_is_marked(const void *ptr);
void gc_unmark();

void gc_info(gc_info_t *info);
bool gc_ptr_on_heap(const void *ptr);
bool gc_alloc_possible();
size_t gc_get_max_new_split();

// Heap size needed for an area of n_blocks blocks (tables and record included).
size_t gc_area_bytes_for_blocks(size_t n_blocks);

// Text picture of the allocation table ('.' free, 'h' head, 't' tail, 'm' mark), for debugging.
void gc_dump_alloc_table(void (*print)(const char *text, size_t len));
