// The frozen modules as the build makes them: every one imports, and the names their images
// intern are all in the read-only pool of their names or the built-in one, so importing them
// adds no interned string to the heap. The pool itself is sorted, with right hashes and lengths.

#include <cstring>

#include "py/frozen.h"
#include "py/qstr.h"
#include "tests/kty/kty_support.h"
#include "tests/support/ketch_test_vm.h"

extern const qstr_pool_t kt_qstr_frozen_pool;

namespace {

using FrozenPool = KtyTest;

TEST_F(FrozenPool, IsSortedAfterTheBuiltInOnesWithItsHashesAndLengths) {
    const qstr_pool_t &pool = kt_qstr_frozen_pool;
    EXPECT_EQ(pool.prev, &kt_qstr_const_pool);
    EXPECT_EQ(pool.total_prev_len, (size_t)KT_QSTRnumber_of);
    for (size_t i = 0; i < pool.len; ++i) {
        const char *text = pool.qstrs[i];
        size_t len = std::strlen(text);
        EXPECT_EQ(pool.lengths[i], len) << text;
        EXPECT_EQ(pool.hashes[i], qstr_compute_hash(text, len)) << text;
        EXPECT_EQ(qstr_find_strn(text, len), pool.total_prev_len + i) << text; // once, and here
        if (i > 0) {
            EXPECT_LT(std::strcmp(pool.qstrs[i - 1], text), 0) << text;
        }
    }
}

TEST_F(FrozenPool, LoadingEveryFrozenModuleInternsNothingNew) {
    ASSERT_GT(kt_frozen_table.count, 0u);
    qstr_pool_info_t before, after;
    qstr_pool_info(&before);
    for (size_t i = 0; i < kt_frozen_table.count; ++i) {
        const kt_frozen_module_t &m = kt_frozen_table.modules[i];
        EXPECT_EQ(kty_exc_text(kt_test_catch([&] {
                      kt_compiled_module_t cm = {kty_new_context(), nullptr, 0, 0};
                      kt_raw_code_load_rom(m.image, m.image_len, &cm);
                  })),
                  "")
            << m.path;
    }
    qstr_pool_info(&after);
    EXPECT_EQ(after.n_qstr, before.n_qstr);
}

} // namespace
