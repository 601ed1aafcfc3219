// Frozen modules: images in read-only memory found by import under ".frozen", packages and
// namespace packages among them, and code blocks used where they lie.

#include <cstring>
#include <vector>

#include "py/frozen.h"
#include "py/modsys.h"
#include "py/objdict.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/state.h"
#include "tests/kty/kty_support.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// The test's own frozen set, filled before each test (the table itself must be constant).
constexpr size_t N_FIXTURE = 8;
kt_frozen_module_t fixture_modules[N_FIXTURE];

} // namespace

// A const at namespace scope is local to its file by default, so extern is needed for the frozen
// import code to link to this table. The table itself is constant, but the entries it points to
// are rewritten by SetUp.
extern const kt_frozen_table_t kt_frozen_table = {N_FIXTURE, fixture_modules};

namespace {

struct source_t {
    const char *path;
    const char *text;
};

// Sorted by path, as the generator writes the table; "fp.kty" sorts between "fp" and "fp/".
const source_t FIXTURE[N_FIXTURE] = {
    {"broken.kty", "import fp\nfp.tries += 1\nraise ValueError('no')\n"},
    {"fp.kty", "WHO = 'fp module'\ntries = 0\n"},
    {"fpkg/__init__.kty", "from . import sib\nWHO = 'fpkg'\n"},
    {"fpkg/inner/__init__.kty", "from ..sib import VALUE\n"},
    {"fpkg/sib.kty", "VALUE = 42\ndef where():\n    return __name__\n"},
    {"fpkg/sub.kty", "from .sib import where\nNAME = where()\n"},
    {"nsp/mod.kty", "WHO = 'nsp.mod'\n"},
    {"top.kty", "def twice(x):\n    return 2 * x\nclass C:\n    def m(self):\n        return [i for i in range(3)]\n"},
};

std::vector<std::string> images; // kept alive: the table points into them

// Compiles every fixture source to a .kty image for each test and points the table's entries at
// the results. Image i belongs to FIXTURE entry i.
class Frozen : public KtyTest {
  protected:
    void SetUp() override {
        KtyTest::SetUp();
        images.clear();
        for (const source_t &s : FIXTURE) {
            std::string source_name = std::string(KT_FROZEN_ROOT "/") + s.path;
            // Swaps the four characters of ".kty" for ".py", so top.kty is compiled as
            // .frozen/top.py, the name the tests expect in __file__.
            source_name.replace(source_name.size() - 4, 4, ".py");
            images.push_back(kty_write_bytes(kty_compile(s.text, source_name.c_str())));
        }
        // A separate loop, because push_back may move the strings and leave pointers taken earlier
        // dangling.
        for (size_t i = 0; i < N_FIXTURE; ++i) {
            fixture_modules[i] = {FIXTURE[i].path, (const uint8_t *)images[i].data(), (uint32_t)images[i].size()};
        }
    }
};

// Replaces sys.path with a list of this one entry, so imports have no other place to look.
void set_path(const char *entry) {
    kt_obj_t item = kt_obj_new_str(entry, std::strlen(entry));
    KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_PATH] = kt_obj_new_list(1, &item);
}

std::string run(const char *program) {
    set_path(KT_FROZEN_ROOT);
    return kty_run(kty_compile(program));
}

TEST_F(Frozen, ModulesAndPackagesImportFromTheFrozenRoot) {
    EXPECT_EQ(run("import top, fp\n"
                  "print(top.twice(21), top.C().m(), fp.WHO, top.__file__)\n"),
              "42 [0, 1, 2] fp module .frozen/top.py\n");
    // The program does not import fpkg.sib itself: the package's __init__ does. NAME is "fpkg.sib"
    // because where() reads the globals of the module that defines it, not those of its caller.
    EXPECT_EQ(run("import fpkg.sub, fpkg.inner\n"
                  "print(fpkg.WHO, fpkg.sib.VALUE, fpkg.sub.NAME, fpkg.inner.VALUE)\n"
                  "print(fpkg.__path__, fpkg.__file__, fpkg.inner.__path__)\n"),
              "fpkg 42 fpkg.sib 42\n.frozen/fpkg .frozen/fpkg/__init__.py .frozen/fpkg/inner\n");
    // The table has no nsp/__init__.kty, so nsp is a namespace package that exists only through
    // the entry below it.
    EXPECT_EQ(run("import nsp.mod\nprint(nsp.mod.WHO, nsp.__path__)\n"), "nsp.mod .frozen/nsp\n");
}

TEST_F(Frozen, OnlyWhatTheTableHoldsIsFound) {
    // Bare prefixes of table paths, a missing submodule, a function in place of a submodule, and a
    // module that exists only inside its package.
    const char *cases[] = {"f", "fpk", "fpkg.nothing", "nsp.mo", "top.twice", "sib"};
    for (const char *name : cases) {
        std::string program = std::string("try:\n    import ") + name + "\nexcept ImportError:\n    print('none')\n";
        EXPECT_EQ(run(program.c_str()), "none\n") << name;
    }
    // Without the root on sys.path there are no frozen modules.
    set_path("");
    // Calls kty_run directly, since run() would put the root back. The cases above do not import
    // fp, so an already loaded copy cannot satisfy this import.
    EXPECT_EQ(kty_run(kty_compile("try:\n    import fp\nexcept ImportError:\n    print('none')\n")), "none\n");
}

TEST_F(Frozen, AModuleThatRaisesIsForgottenAndTriedAgain) {
    // The counter lives in fp, which stays loaded while broken fails. Reaching 2 shows that the
    // body of broken ran again; had it stayed in sys.modules, the second import would raise
    // nothing and print nothing.
    EXPECT_EQ(run("import fp\n"
                  "for i in range(2):\n"
                  "    try:\n"
                  "        import broken\n"
                  "    except ValueError as e:\n"
                  "        print(e, fp.tries)\n"),
              "no 1\nno 2\n");
    EXPECT_EQ(kt_obj_dict_get(KT_OBJ_FROM_PTR(kt_sys_modules()), kt_obj_new_qstr(qstr_from_str("broken"))), KT_OBJ_NULL);
}

TEST_F(Frozen, PathsBelowTheRoot) {
    EXPECT_STREQ(kt_frozen_path_below_root(".frozen/top.kty"), "top.kty");
    EXPECT_STREQ(kt_frozen_path_below_root(".frozen"), "");
    // Sharing the root's leading characters is not enough; a slash or the end of the path must
    // follow.
    EXPECT_EQ(kt_frozen_path_below_root(".frozenx/top.kty"), nullptr);
    EXPECT_EQ(kt_frozen_path_below_root("lib/top.kty"), nullptr);
    EXPECT_EQ(kt_frozen_import_stat("fp"), KT_IMPORT_STAT_NO_EXIST); // only fp.kty is there
    // No entry is named just "fpkg"; a directory is known from the entries below it.
    EXPECT_EQ(kt_frozen_import_stat("fpkg"), KT_IMPORT_STAT_DIR);
    EXPECT_EQ(kt_frozen_import_stat("fpkg/inner"), KT_IMPORT_STAT_DIR);
    EXPECT_EQ(kt_frozen_import_stat("fpkg/sib.kty"), KT_IMPORT_STAT_FILE);
    // Lookup goes by the .kty name in the table; the .py names exist only as the source names
    // inside the images.
    EXPECT_EQ(kt_frozen_import_stat("fpkg/sib.py"), KT_IMPORT_STAT_NO_EXIST);
    EXPECT_EQ(kt_frozen_import_stat(""), KT_IMPORT_STAT_DIR);
}

TEST_F(Frozen, CodeBlocksStayInTheImage) {
    const std::string &image = images[N_FIXTURE - 1]; // top: a function and a class with a method
    const uint8_t *beg = (const uint8_t *)image.data(), *end = beg + image.size();
    kty_module_t m;
    ASSERT_EQ(kty_exc_text(kt_test_catch([&] {
                  kt_compiled_module_t cm = {kty_new_context(), nullptr, 0, 0};
                  kt_raw_code_load_rom(beg, image.size(), &cm);
                  // cm is gone when the lambda returns, so its context and code are kept in m for
                  // the walk and the run below.
                  m.context = cm.context;
                  m.rc = cm.rc;
              })),
              "");
    std::vector<const kt_raw_code_t *> todo = {m.rc};
    size_t blocks = 0;
    // Walks the tree of code blocks with an explicit stack. Each block's bytes must lie between
    // beg and end, which shows they were not copied out; a block may finish exactly at end.
    while (!todo.empty()) {
        const kt_raw_code_t *rc = todo.back();
        todo.pop_back();
        ++blocks;
        EXPECT_TRUE(rc->fun_data >= beg && rc->fun_data + rc->fun_data_len <= end);
        for (size_t i = 0; i < rc->n_children; ++i) {
            todo.push_back(rc->children[i]);
        }
    }
    EXPECT_EQ(blocks, 5u); // module, twice, C, C.m and its comprehension
    // Running the module from those blocks prints nothing, as top only defines a function and a
    // class.
    EXPECT_EQ(kty_run(m), "");
    // A shortened image never lends a block that runs past its end.
    for (size_t len = 0; len < image.size(); ++len) {
        std::string got = kty_exc_text(kt_test_catch([&] {
            kt_compiled_module_t cm = {kty_new_context(), nullptr, 0, 0};
            kt_raw_code_load_rom(beg, len, &cm);
        }));
        EXPECT_EQ(got, "ValueError: incompatible .kty file") << len;
    }
}

} // namespace
