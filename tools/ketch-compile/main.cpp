// ketch-compile [-O LEVEL] [-s NAME] FILE.py [-o FILE.kty]
//
// Compiles a Python source file into a precompiled module (.kty) that the board imports
// without its lexer, parser and compiler: less RAM at import and a faster start. The output
// defaults to FILE with .py replaced by .kty. -s sets the source name tracebacks show (default:
// FILE as given). Exit status: 0 written, 1 the source does not compile (the error is printed),
// 2 a usage error or a file that cannot be read or written.

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/compile.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objmodule.h"
#include "py/print.h"
#include "py/parse.h"
#include "py/persistentcode.h"
#include "py/pystack.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "tools/ketch-compile/kty_writer.h"
#include "tools/ketch/ketch.h"

namespace {

constexpr size_t HEAP_BYTES = 64u << 20;
constexpr size_t PYSTACK_BYTES = 64 * 1024;
constexpr size_t THREAD_STACK_BYTES = 64u << 20;

struct options_t {
    const char *source = nullptr;
    const char *output = nullptr;
    const char *source_name = nullptr;
    size_t optimise = 0;
};

struct job_t {
    options_t options;
    std::string output;
    int status;
};

void stderr_strn(void *data, const char *str, size_t len) {
    (void)data;
    fwrite(str, 1, len, stderr);
}
const kt_print_t stderr_print = {nullptr, stderr_strn};

struct table_counts_t {
    size_t n_qstr, n_obj;
};

void record_counts(void *data, size_t n_qstr, size_t n_obj) {
    table_counts_t *c = (table_counts_t *)data;
    c->n_qstr = n_qstr;
    c->n_obj = n_obj;
}

// Writes through a temporary name, so a failed write leaves no half file behind.
bool write_file(const std::string &path, const vstr_t *data) {
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite(data->buf, 1, data->len, f) == data->len;
    ok = fclose(f) == 0 && ok;
    ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        remove(tmp.c_str());
    }
    return ok;
}

// Compiles and writes; raises what the compiler raises.
void compile_to(job_t *job, vstr_t *out) {
    const options_t &o = job->options;
    kt_lexer_t *lex = kt_lexer_new_from_file(qstr_from_str(o.source));
    qstr name = qstr_from_str(o.source_name != nullptr ? o.source_name : o.source);
    kt_parse_tree_t tree = kt_parse(lex, KT_PARSE_FILE_INPUT);
    kt_module_context_t *context = m_new_obj(kt_module_context_t);
    context->module.base.type = &kt_type_module;
    context->module.globals = kt_globals_get();
    table_counts_t counts = {0, 0};
    kt_compile_observer_t observer = {&counts, nullptr, record_counts};
    kt_raw_code_t *rc = kt_compile_to_raw_code(&tree, name, false, context, &observer);
    kty_write(out, rc, &context->constants, counts.n_qstr, counts.n_obj);
    // What is written must load: the loader's checks run on it before it leaves.
    kt_module_context_t *check = m_new_obj(kt_module_context_t);
    check->module.base.type = &kt_type_module;
    check->module.globals = kt_globals_get();
    kt_compiled_module_t loaded = {check, nullptr, 0, 0};
    kt_raw_code_load_mem((const uint8_t *)out->buf, out->len, &loaded);
}

void *run(void *arg) {
    job_t *job = (job_t *)arg;
    host_heap_init(HEAP_BYTES + PYSTACK_BYTES + (1u << 20));
    void *heap = port_malloc(HEAP_BYTES, false);
    void *pystack = port_malloc(PYSTACK_BYTES, false);
    host_stack_guard_set();
    gc_init(heap, (char *)heap + HEAP_BYTES);
    kt_pystack_init(pystack, (char *)pystack + PYSTACK_BYTES);
    kt_init();
    KT_STATE_VM(kt_optimise_value) = job->options.optimise;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        vstr_t out;
        vstr_init(&out, 1024);
        compile_to(job, &out);
        nlr_pop();
        job->status = write_file(job->output, &out) ? 0 : 2;
        if (job->status != 0) {
            fprintf(stderr, "ketch-compile: can't write '%s'\n", job->output.c_str());
        }
    } else {
        kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
        if (kt_obj_exception_match(exc, &kt_type_OSError)) {
            fprintf(stderr, "ketch-compile: can't open file '%s'\n", job->options.source);
            job->status = 2;
        } else {
            kt_obj_print_exception(&stderr_print, exc);
            job->status = 1;
        }
    }
    qstr_reset();
    gc_deinit();
    port_free(pystack);
    port_free(heap);
    return nullptr;
}

int usage() {
    fprintf(stderr, "usage: ketch-compile [-O LEVEL] [-s SOURCE_NAME] FILE.py [-o FILE.kty]\n");
    return 2;
}

std::string default_output(const char *source) {
    std::string out = source;
    size_t n = out.size();
    if (n > 3 && out.compare(n - 3, 3, ".py") == 0) {
        out.resize(n - 3);
    }
    return out + ".kty";
}

} // namespace

int main(int argc, char **argv) {
    job_t job;
    options_t &o = job.options;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!strcmp(a, "-o") && i + 1 < argc) {
            o.output = argv[++i];
        } else if (!strcmp(a, "-s") && i + 1 < argc) {
            o.source_name = argv[++i];
        } else if (!strcmp(a, "-O") && i + 1 < argc) {
            o.optimise = (size_t)atoi(argv[++i]);
        } else if (a[0] == '-' || o.source != nullptr) {
            return usage();
        } else {
            o.source = a;
        }
    }
    if (o.source == nullptr) {
        return usage();
    }
    job.output = o.output != nullptr ? o.output : default_output(o.source);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES);
    pthread_t thread;
    if (pthread_create(&thread, &attr, run, &job) != 0) {
        fprintf(stderr, "ketch-compile: cannot start the compiler thread\n");
        return 2;
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return job.status;
}
