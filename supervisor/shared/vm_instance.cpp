// Creating and tearing down the interpreter instance of a run.

#include "supervisor/shared/vm_instance.h"

#include <cstring>

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "py/frozen.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objlist.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-bindings/os/__init__.h"
#include "shared/readline/readline.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/settings.h"

namespace {

constexpr size_t default_pystack_bytes = 2048;
constexpr size_t default_heap_bytes = 8192;
// Stack kept below the depth limit for the native frames between two depth checks (host
// builds with larger frames scale it as they scale the stack).
constexpr size_t stack_reserve_bytes = 1024 * LODESTONE_STACK_SCALE;

void *heap_block = nullptr;
void *pystack_block = nullptr;
bool vm_running = false;

// A block of the configured size (used when the setting is above 0 outside safe mode), else
// of the default size; without either the board restarts in safe mode.
void *allocate_block(const char *key, size_t default_bytes, safe_mode_t safe_mode, size_t *bytes) {
    size_t size = default_bytes;
    kt_int_t configured;
    if (safe_mode == SAFE_MODE_NONE && settings_get_int(key, &configured) == SETTINGS_OK && configured > 0) {
        size = (size_t)configured;
    }
    void *block = port_malloc(size, false);
    if (block == nullptr && size != default_bytes) {
        size = default_bytes;
        block = port_malloc(size, false);
    }
    if (block == nullptr) {
        reset_into_safe_mode(SAFE_MODE_NO_HEAP);
    }
    *bytes = size;
    return block;
}

// The user's own libraries in /lib come before the frozen ones, so a /lib/functools.py wins, as
// a directory on PYTHONPATH wins over CPython's standard library.
void set_sys_path(void) {
    kt_obj_t items[4] = {kt_obj_new_qstr(KT_QSTR_), kt_obj_new_qstr(qstr_from_str("/")),
                         kt_obj_new_qstr(qstr_from_str("/lib")), kt_obj_new_qstr(qstr_from_str(KT_FROZEN_ROOT))};
    KT_STATE_VM(sys_mutable)[0] = kt_obj_new_list(4, items);
    kt_obj_list_init(&KT_STATE_VM(kt_sys_argv_obj), 0);
}

void change_to_root(void) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        common_hal_os_chdir("/");
        nlr_pop();
    }
    // No drive (safe mode without one): there is no directory to change to.
}

// Print sinks that measure a text and then copy it into a block of exactly that size.
struct text_sink_t {
    char *buffer;
    size_t length;
};

void sink_text(void *data, const char *text, size_t length) {
    text_sink_t *sink = (text_sink_t *)data;
    if (sink->buffer != nullptr) {
        memcpy(sink->buffer + sink->length, text, length);
    }
    sink->length += length;
}

// The traceback text outlives the heap that holds the exception; without memory there is none.
void keep_traceback(kt_obj_t exception) {
    text_sink_t sink = {nullptr, 0};
    kt_print_t print = {&sink, sink_text};
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_print_exception(&print, exception);
        char *text = (char *)port_malloc(sink.length + 1, false);
        if (text != nullptr) {
            sink.buffer = text;
            sink.length = 0;
            kt_obj_print_exception(&print, exception);
            text[sink.length] = 0;
            supervisor_set_prev_traceback(text);
        }
        nlr_pop();
    }
}

kt_vfs_mount_t *first_heap_record(void) {
    kt_vfs_mount_t *record = (kt_vfs_mount_t *)KT_STATE_VM(vfs_mount_table);
    while (record != nullptr && !gc_ptr_on_heap(record)) {
        record = record->next;
    }
    return record;
}

void umount_volume(kt_obj_t volume) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_vfs_umount(volume);
        nlr_pop();
    } else {
        kt_vfs_umount_heap_mounts(); // the volume refused: unlink the records anyway
    }
}

// Volumes mounted by the run live on its heap, which is about to go.
void unmount_heap_volumes(void) {
    for (kt_vfs_mount_t *record = first_heap_record(); record != nullptr; record = first_heap_record()) {
        umount_volume(record->obj);
    }
    kt_vfs_mount_t *last = (kt_vfs_mount_t *)KT_STATE_VM(vfs_mount_table);
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    KT_STATE_VM(vfs_cur) = last;
}

} // namespace

bool vm_is_running(void) { return vm_running; }

void start_kt(safe_mode_t safe_mode) {
    kt_stack_ctrl_init();
    char *bottom = (char *)port_stack_get_limit();
    char *top = (char *)port_stack_get_top();
    kt_stack_set_top(top);
    kt_stack_set_limit((size_t)(top - bottom) - stack_reserve_bytes);

    filesystem_flush();
    readline_init0();

    size_t pystack_bytes, heap_bytes;
    pystack_block = allocate_block("LODESTONE_PYSTACK_SIZE", default_pystack_bytes, safe_mode, &pystack_bytes);
    kt_pystack_init(pystack_block, (char *)pystack_block + pystack_bytes);
    heap_block = allocate_block("LODESTONE_HEAP_START_SIZE", default_heap_bytes, safe_mode, &heap_bytes);
    gc_init(heap_block, (char *)heap_block + heap_bytes);

    kt_init();
    readline_init0();
    set_sys_path();
    filesystem_relink_root();
    change_to_root();
    vm_running = true;
}

void cleanup_after_vm(kt_obj_t exception) {
    reset_port_early();
    if (exception != KT_OBJ_SENTINEL) {
        supervisor_free_prev_traceback();
        if (exception != KT_OBJ_NULL && exception != KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_reload_exception))) {
            keep_traceback(exception);
        }
    }
    kt_vfs_fat_close_all_files();
    reset_displays();
    reset_port();
    reset_board();
    filesystem_flush();
    vm_running = false;
    unmount_heap_volumes();
    background_callback_reset();
    qstr_reset();
    gc_deinit();
    port_gc_deinit();
    port_free(heap_block);
    port_free(pystack_block);
    heap_block = nullptr;
    pystack_block = nullptr;
    reset_all_pins();
}
