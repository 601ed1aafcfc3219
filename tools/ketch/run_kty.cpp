// A precompiled module (.kty) as the program: loaded into __main__ as import loads one into its
// module, then run there.

#include <cstring>

#include "py/misc.h"
#include "py/objmodule.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "tools/ketch/ketch.h"

bool ketch_is_kty(const char *file) {
    size_t n = std::strlen(file);
    return n > 4 && std::strcmp(file + n - 4, ".kty") == 0;
}

void ketch_run_kty(const char *file, kt_obj_dict_t *main_dict, volatile bool *have_program) {
    kt_module_context_t *context = m_new0(kt_module_context_t, 1);
    context->module.base.type = &kt_type_module;
    context->module.globals = main_dict;
    kt_compiled_module_t cm = {context, nullptr, 0, 0};
    kt_raw_code_load_file(qstr_from_str(file), &cm); // an OSError here: the file cannot be read
    *have_program = true;
    kt_globals_set(main_dict);
    kt_locals_set(main_dict);
    kt_call_function_0(kt_make_function_from_proto_fun(cm.rc, context, nullptr));
}
