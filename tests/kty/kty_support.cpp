// The precompiled-module test helpers.

#include "tests/kty/kty_support.h"

#include <cctype>

#include "py/compile.h"
#include "py/lexer.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objmodule.h"
#include "py/parse.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"
#include "tests/vm/vm_test_support.h"
#include "tools/ketch-compile/kty_writer.h"

// Runs an interpreter inside the test process and carries a module through compile, write, load
// and run. The functions pass a kty_module_t along, whose pointers lead into the interpreter's
// heap, so it must not be used after TearDown. kty_compile lets an exception pass to its caller,
// while kty_load_bytes and kty_run catch it and hand it back as an object or as text. A bounded
// run wraps kty_run and shares its catch point and count with a hook that the interpreter calls at
// check points.
void KtyTest::SetUp() {
    kt_test_vm_config_t config;
    config.heap_bytes = 4 * 1024 * 1024;
    config.pystack_bytes = 64 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    kt_init();
}

// Undoes SetUp in reverse order, since the interpreter lives in the memory that the test VM
// provides.
void KtyTest::TearDown() {
    kt_deinit();
    kt_test_vm_deinit();
}

kt_module_context_t *kty_new_context(const char *name) {
    // Allocated as a bare zeroed struct, so the type must be filled in by hand before this can
    // pass as a module object.
    kt_module_context_t *context = m_new0(kt_module_context_t, 1);
    context->module.base.type = &kt_type_module;
    context->module.globals = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(4));
    kt_obj_dict_store(KT_OBJ_FROM_PTR(context->module.globals), kt_obj_new_qstr(KT_QSTR___name__),
                      kt_obj_new_qstr(qstr_from_str(name)));
    return context;
}

namespace {

// Called by the compiler with the module as data. kty_write needs both sizes, and the raw code
// handed back by the compiler is stored without them.
void record_counts(void *data, size_t n_qstr, size_t n_obj) {
    kty_module_t *m = (kty_module_t *)data;
    m->n_qstr = n_qstr;
    m->n_obj = n_obj;
}

void append_to_string(void *data, const char *str, size_t len) { ((std::string *)data)->append(str, len); }

} // namespace

kty_module_t kty_compile(const char *source, const char *file) {
    kty_module_t m;
    m.context = kty_new_context();
    qstr name = qstr_from_str(file);
    // The length comes from strlen, so a zero byte in the source would end the program there.
    kt_lexer_t *lex = kt_lexer_new_from_str_len(name, source, std::strlen(source), 0);
    kt_parse_tree_t tree = kt_parse(lex, KT_PARSE_FILE_INPUT);
    kt_compile_observer_t observer = {&m, nullptr, record_counts};
    m.rc = kt_compile_to_raw_code(&tree, name, false, m.context, &observer);
    return m;
}

std::string kty_write_bytes(const kty_module_t &m) {
    vstr_t out;
    vstr_init(&out, 256);
    kty_write(&out, m.rc, &m.context->constants, m.n_qstr, m.n_obj);
    // Copied by length, because the file holds zero bytes, and copied before vstr_clear releases
    // the buffer.
    std::string bytes(out.buf, out.len);
    vstr_clear(&out);
    return bytes;
}

kt_obj_t kty_load_bytes(const std::string &bytes, kty_module_t *out) {
    return kt_test_catch([&] {
        kt_compiled_module_t cm = {kty_new_context(), nullptr, 0, 0};
        kt_raw_code_load_mem((const uint8_t *)bytes.data(), bytes.size(), &cm);
        // Reached when the load did not raise, so after an exception *out keeps what it held
        // before.
        out->context = cm.context;
        out->rc = cm.rc;
        out->n_qstr = cm.n_qstr;
        out->n_obj = cm.n_obj;
    });
}

std::string kty_run(const kty_module_t &m) {
    // Discards output left from earlier, so that the result holds this run's text alone.
    kt_test_take_console_output();
    kt_obj_dict_t *old_globals = kt_globals_get(), *old_locals = kt_locals_get();
    kt_obj_t exc = kt_test_catch([&] {
        kt_globals_set(m.context->module.globals);
        kt_locals_set(m.context->module.globals);
        kt_call_function_0(kt_make_function_from_proto_fun(m.rc, m.context, nullptr));
    });
    // Reached after a normal end and after a caught exception. A jump from spend_check_point skips
    // it, which is why kty_run_bounded restores both dicts itself.
    kt_globals_set(old_globals);
    kt_locals_set(old_locals);
    std::string out = kt_test_take_console_output();
    if (exc != KT_OBJ_NULL) {
        // The '!' marks an escaped exception: printing a and then raising ValueError('b') gives
        // "a", a newline, and "!ValueError: b".
        out.append("!").append(kty_exc_text(exc)).append("\n");
    }
    return out;
}

namespace {

// The catch point a bounded run ends at, and the check points it has left.
nlr_buf_t *bounded_target = nullptr;
int bounded_left = 0;

// Called at every check point: when the budget is spent, leaves straight for the bounded run's
// own catch point, past every handler of the running code (which could catch an exception).
void spend_check_point() {
    // Counts down before testing, so a budget of 200 ends the run at the 200th check point.
    if (bounded_target != nullptr && --bounded_left <= 0) {
        nlr_buf_t *target = bounded_target;
        // Cleared before the jump, so that a later check point cannot jump to this target again.
        bounded_target = nullptr;
        // nlr_jump goes to the top catch point. Moving the top to the target drops those pushed
        // since, including the one inside kty_run.
        KT_STATE_THREAD(nlr_top) = target;
        nlr_jump(&bounded_left);
    }
}

} // namespace

bool kty_run_bounded(const kty_module_t &m, int check_points) {
    kt_obj_dict_t *old_globals = kt_globals_get(), *old_locals = kt_locals_get();
    // Volatile, because a jump back into nlr_push may otherwise lose changes made to a local since
    // the first return.
    volatile bool finished = false;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        bounded_target = &nlr;
        bounded_left = check_points;
        test_background_hook = spend_check_point;
        // An exception raised by the module is caught in here, so it counts as finished too.
        kty_run(m);
        finished = true;
        // Needed on this path alone: a jump has already taken the catch point off the chain.
        nlr_pop();
    }
    bounded_target = nullptr;
    test_background_hook = nullptr;
    kt_globals_set(old_globals);
    kt_locals_set(old_locals);
    // Drops what a run that was cut short had printed.
    kt_test_take_console_output();
    return finished;
}

namespace {

std::string print_to_string(kt_obj_t o, kt_print_kind_t kind) {
    std::string text;
    kt_print_t print = {&text, append_to_string};
    kt_obj_print_helper(&print, o, kind);
    return text;
}

} // namespace

std::string kty_repr(kt_obj_t o) { return print_to_string(o, PRINT_REPR); }

std::string kty_exc_text(kt_obj_t exc) { return exc == KT_OBJ_NULL ? "" : print_to_string(exc, PRINT_EXC); }

// Digits pair up across blanks and comments, and an odd last digit is dropped. Letters a to f
// count as digits wherever they stand, so prose must follow a '#'.
std::string kty_from_hex(const std::string &hex) {
    std::string bytes;
    int high = -1;
    for (size_t i = 0; i < hex.size(); ++i) {
        char c = hex[i];
        if (c == '#') {
            while (i < hex.size() && hex[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (!std::isxdigit((unsigned char)c)) {
            continue;
        }
        int v = std::isdigit((unsigned char)c) ? c - '0' : (std::tolower((unsigned char)c) - 'a' + 10);
        // The first digit of a pair waits in high, where -1 means none: '4' then 'c' gives 4 << 4
        // | 12, which is 0x4c.
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back((char)(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}
