// The one record of mutable interpreter state, in three parts: thread, vm and mem.
#pragma once

#include "py/gc.h"
#include "py/nlr.h"
#include "py/obj.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objlist.h"

typedef enum {
    WARNINGS_DEFAULT = 0,
    WARNINGS_ERROR = 1,
    WARNINGS_IGNORE = 2,
    WARNINGS_ALWAYS = 3,
    WARNINGS_MODULE = 4,
    WARNINGS_ONCE = 5,
} kt_warnings_action_t;

struct kt_repr_guard_t;

struct kt_state_thread_t {
    char *stack_top;
    size_t stack_limit;
    kt_repr_guard_t *repr_guard_top; // containers being printed, innermost first
    uint8_t *pystack_start;
    uint8_t *pystack_end;
    uint8_t *pystack_cur;
    uint16_t gc_lock_depth;
    // The collector scans from here ...
    kt_obj_dict_t *dict_locals;
    kt_obj_t locals_mapping; // a dict subclass whose dict is dict_locals, seeing every name op
    kt_obj_dict_t *dict_globals;
    nlr_buf_t *nlr_top;
    nlr_jump_callback_node_t *nlr_jump_callback_top;
    volatile kt_obj_t kt_pending_exception; // set from interrupt context
    kt_obj_t stop_iteration_arg;
    struct kt_code_state_t *running_code_state; // the innermost activation the interpreter runs
    kt_warnings_action_t warnings_action;
    size_t recursion_room;  // Python frames that may still start (the limit less those running)
    size_t recursion_limit; // sys.getrecursionlimit()
};

// A remembered lookup of attr along the bases of a class: the namespace entry that answered
// (null: none did) and the class it belongs to, valid while the class epoch is unchanged.
struct kt_method_cache_entry_t {
    const kt_obj_type_t *type;
    uint32_t epoch;
    kt_map_elem_t *found;
    const kt_obj_type_t *found_in;
    qstr attr;
};
#define KT_METHOD_CACHE_SIZE 64

// A remembered global name: the entry found for q in the globals map, or in the built-ins when
// the globals had no such key at epoch.
struct kt_global_cache_entry_t {
    const kt_map_t *globals;
    kt_map_elem_t *found;
    uint32_t epoch;
    uint32_t q;
};
#define KT_GLOBAL_CACHE_SIZE 32

// An interned string found lately: its characters, number and length.
struct kt_qstr_found_t {
    const char *str;
    uint32_t q : 24;
    uint32_t len : 8;
};
#define KT_QSTR_FOUND_CACHE_SIZE 64

// Names an instance has held as a member, one bit per name number modulo this size.
#define KT_MEMBER_NAME_BITS 1024
#define KT_WARNINGS_SHOWN_SIZE 16

struct kt_state_vm_t {
    const qstr_pool_t *last_pool;
    kt_obj_traceback_t kt_emergency_traceback_obj;
    kt_obj_exception_t kt_emergency_exception_obj;
    kt_obj_exception_t kt_kbd_exception;
    kt_obj_exception_t kt_reload_exception;
    kt_obj_dict_t kt_loaded_modules_dict;
    kt_obj_dict_t dict_main;
    kt_obj_dict_t *kt_module_builtins_override_dict;
    const char *cwd_path;
    const char *readline_hist[8];
    kt_obj_list_t kt_sys_argv_obj;
    kt_obj_t sys_mutable[4];
    void *kt_exception_reserve[2];
    void *vfs_cur;
    void *vfs_mount_table;
    char *qstr_last_chunk;
    size_t qstr_last_alloc;
    size_t qstr_last_used;
    kt_obj_dict_t *function_attrs; // function -> the attributes a program gave it, or null
    // ... to here.
    size_t kt_optimise_value;
    bool verify_compiled; // a host program's request to verify what the compiler writes
    size_t kt_exception_reserve_failed_at; // the collection count when taking it last failed
    uint8_t map_lookup_cache[128];
    // Changes whenever a class is made or the keys of a class or module namespace change.
    uint32_t namespace_epoch;
    kt_global_cache_entry_t global_cache[KT_GLOBAL_CACHE_SIZE];
    kt_method_cache_entry_t method_cache[KT_METHOD_CACHE_SIZE];
    // Texts made often (one-character strings, dictionary keys read from files) are found here
    // without searching the pools; emptied with the run-time pools.
    kt_qstr_found_t qstr_found_cache[KT_QSTR_FOUND_CACHE_SIZE];
    // Set for every name stored as a member of any instance since start-up (never cleared: a
    // clear bit means no instance can hold that name, so a load may go straight to the class).
    uint32_t member_names[KT_MEMBER_NAME_BITS / 32];
    // Fingerprints of the warnings printed in this run (the warnings module's "once" record).
    uint32_t warnings_shown[KT_WARNINGS_SHOWN_SIZE];
    size_t warnings_shown_count;
};

struct kt_state_mem_t {
    kt_state_mem_area_t area;
    uint8_t *area_pool_min;
    uint8_t *area_pool_max;
    int gc_stack_overflow;
    size_t gc_block_stack[KT_GC_STACK_SIZE];
    kt_state_mem_area_t *gc_area_stack[KT_GC_STACK_SIZE];
    uint16_t gc_auto_collect_enabled;
    kt_state_mem_area_t *gc_last_free_area;
    // Where the last allocation of several blocks ended: the next one starts looking there, so
    // a run of large allocations between collections does not rescan the filled heap each time.
    kt_state_mem_area_t *gc_run_hint_area;
    size_t gc_run_hint_atb_index;
    // What the last fruitless search learnt: gc_run_fail_area holds no run of
    // gc_run_fail_blocks free blocks or more at or after table byte gc_run_fail_atb_index. Later
    // searches stop there instead of scanning the full part of the heap again; freeing a block
    // there, or a collection, forgets it.
    kt_state_mem_area_t *gc_run_fail_area;
    size_t gc_run_fail_atb_index;
    size_t gc_run_fail_blocks;
    size_t gc_collections; // collections so far: lets a caller tell whether one has run since
};

struct kt_state_ctx_t {
    kt_state_thread_t thread;
    kt_state_vm_t vm;
    kt_state_mem_t mem;
};

extern kt_state_ctx_t kt_state_ctx;

#define KT_STATE_THREAD(x) (kt_state_ctx.thread.x)
#define KT_STATE_VM(x) (kt_state_ctx.vm.x)
#define KT_STATE_MEM(x) (kt_state_ctx.mem.x)
#define KT_STATE_PORT KT_STATE_VM

// The words the collector treats as roots in the state record.
#define KT_STATE_ROOTS_START (&kt_state_ctx.thread.dict_locals)
#define KT_STATE_ROOTS_END (&kt_state_ctx.vm.function_attrs + 1)
