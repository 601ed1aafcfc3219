// Fixture, printing and the test callable and value types.

#include "tests/containers/containers_test_support.h"

#include <cstring>

#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/print.h"

// Gives each test an interpreter of its own: the test VM with its heap and Python stack comes
// first, then kt_init starts the runtime on top of it. The helpers below create or print
// interpreter objects, so they work only between SetUp and TearDown.
void ContainersTest::SetUp() {
    kt_test_vm_config_t config;
    config.heap_bytes = 256 * 1024;
    config.pystack_bytes = 16 * 1024;
    kt_test_vm_init(config);
    kt_init();
}

// Undoes SetUp in reverse, so the runtime shuts down while its heap still exists.
void ContainersTest::TearDown() {
    kt_deinit();
    kt_test_vm_deinit();
}

std::string repr(kt_obj_t o) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, PRINT_REPR);
    return out.text;
}

std::string raised(const std::function<void()> &fn) {
    kt_obj_t exc = kt_test_catch([&] { fn(); });
    return exc == KT_OBJ_NULL ? "" : kt_obj_get_type_str(exc);
}

kt_obj_t call_method(kt_obj_t obj, const char *name, std::initializer_list<kt_obj_t> args) {
    // A fixed array: a raise must not cross a frame with destructors.
    kt_obj_t call[2 + 4];
    size_t n = 0;
    // Fills the first two slots with the method and its self; the arguments follow from call[2],
    // so two arguments end up in call[2] and call[3] with n = 2.
    kt_load_method(obj, qstr_from_str(name), call);
    for (kt_obj_t a : args) {
        call[2 + n++] = a;
    }
    return kt_call_method_n_kw(n, 0, call);
}

kt_obj_t str(const char *text) { return kt_obj_new_str(text, std::strlen(text)); }

kt_obj_t rooted(kt_obj_t o) {
    static int count = 0;
    // The counter is never reset, so each object gets a new global name (rooted0, rooted1, ...)
    // and a later call cannot replace, and so release, an earlier object.
    std::string name = "rooted" + std::to_string(count++);
    kt_store_global(qstr_from_str(name.c_str()), o);
    return o;
}

kt_obj_t list_of(const std::vector<kt_int_t> &values) {
    kt_obj_t l = kt_obj_new_list(0, nullptr);
    for (kt_int_t v : values) {
        kt_obj_list_append(l, kt_obj_new_small_int(v));
    }
    return l;
}

namespace {

// The base comes first, so that a pointer to the object is also a pointer to its type header.
struct test_function_t {
    kt_obj_base_t base;
    kt_obj_t (*fn)(size_t n_args, const kt_obj_t *args);
};

kt_obj_t test_function_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)n_kw;
    return ((test_function_t *)KT_OBJ_TO_PTR(self))->fn(n_args, args);
}

}  // namespace
// Named "function", so a class treats it as one of its methods.
KT_DEFINE_CONST_OBJ_TYPE(test_function_type, KT_QSTR_function, KT_TYPE_FLAG_METHOD_BINDS, call, test_function_call);
namespace {

// Declared ahead because the type and this function refer to each other.
kt_obj_t test_value_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(test_value_type, KT_QSTR_object, KT_TYPE_FLAG_NONE, binary_op, test_value_binary_op);
namespace {

kt_obj_t test_value_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (!kt_obj_is_exact_type(rhs, &test_value_type)) {
        // KT_OBJ_NULL means the operation is not supported for these operands; it is not an answer
        // of false.
        return KT_OBJ_NULL;
    }
    kt_int_t a = ((test_value_t *)KT_OBJ_TO_PTR(lhs))->n, b = ((test_value_t *)KT_OBJ_TO_PTR(rhs))->n;
    if (op == KT_BINARY_OP_LESS) {
        return kt_obj_new_bool(test_value_less(a, b));
    }
    if (op == KT_BINARY_OP_EQUAL) {
        return kt_obj_new_bool(test_value_equal(a, b));
    }
    return KT_OBJ_NULL;
}

bool plain_less(kt_int_t a, kt_int_t b) { return a < b; }
bool plain_equal(kt_int_t a, kt_int_t b) { return a == b; }

} // namespace

// These hooks outlive a test, and SetUp does not reset them: a test that replaces one must put the
// plain comparison back.
bool (*test_value_less)(kt_int_t a, kt_int_t b) = plain_less;
bool (*test_value_equal)(kt_int_t a, kt_int_t b) = plain_equal;

kt_obj_t test_function(kt_obj_t (*fn)(size_t n_args, const kt_obj_t *args)) {
    test_function_t *f = kt_obj_malloc(test_function_t, &test_function_type);
    f->fn = fn;
    return KT_OBJ_FROM_PTR(f);
}

kt_obj_t test_value(kt_int_t n) {
    test_value_t *v = kt_obj_malloc(test_value_t, &test_value_type);
    v->n = n;
    return KT_OBJ_FROM_PTR(v);
}
