// Compile, write, load: the loaded module has the compiler's tables and code blocks, byte for
// byte and child for child, and runs with the same output.

#include <cstring>
#include <string>

#include "py/objstr.h"
#include "py/objtuple.h"
#include "tests/kty/kty_support.h"

namespace {

using RoundTrip = KtyTest;

// Takes programs from source to .kty bytes and back, then compares the loaded module with the
// compiled one in its tables, its tree of code blocks and its printed output. Both modules live in
// the same interpreter, so qstr numbers can be compared directly. The compiled module serves as
// the reference, so no expected output is written down here. A second test builds very deep nests
// of functions and tuples, and walks the tuples with a loop.
void expect_same_tree(const kt_raw_code_t *a, const kt_raw_code_t *b, const std::string &path) {
    // Must stop here on a mismatch, or memcmp would read past the end of the shorter block. The
    // assertion leaves this call alone, so a caller still goes on to the next child.
    ASSERT_EQ(a->fun_data_len, b->fun_data_len) << path;
    EXPECT_EQ(std::memcmp(a->fun_data, b->fun_data, a->fun_data_len), 0) << path;
    EXPECT_EQ(a->is_generator, b->is_generator) << path;
    EXPECT_EQ(a->is_async, b->is_async) << path;
    // Guards the loop below, which uses a's count to index b's children as well.
    ASSERT_EQ(a->n_children, b->n_children) << path;
    for (size_t i = 0; i < a->n_children; ++i) {
        // The path names the block in a failure message: "module/0/2" is the third child of the
        // module's first child.
        expect_same_tree(a->children[i], b->children[i], path + "/" + std::to_string(i));
    }
}

void expect_same_tables(const kty_module_t &a, const kty_module_t &b) {
    // Both sizes are settled first, because the loops index both tables by a's counts.
    ASSERT_EQ(a.n_qstr, b.n_qstr);
    ASSERT_EQ(a.n_obj, b.n_obj);
    for (size_t i = 0; i < a.n_qstr; ++i) {
        EXPECT_EQ(a.context->constants.qstr_table[i], b.context->constants.qstr_table[i]) << i;
    }
    for (size_t i = 0; i < a.n_obj; ++i) {
        // Values other than floats are compared by repr, since equal strings or tuples in the two
        // tables may be separate objects.
        kt_obj_t x = a.context->constants.obj_table[i], y = b.context->constants.obj_table[i];
        EXPECT_EQ(kt_obj_get_type(x), kt_obj_get_type(y)) << i;
        // Floats are words: equal words are the same single-precision value, sign of zero included.
        EXPECT_TRUE(kt_obj_is_float(x) ? x == y : kty_repr(x) == kty_repr(y)) << kty_repr(x) << " vs " << kty_repr(y);
    }
}

// Each program must print something, must not let an exception escape and must not print a '!', or
// the test below fails. Zero bytes are spelled as escapes for the interpreter to read, because
// kty_compile measures the source with strlen.
const char *const PROGRAMS[] = {
    // Closures, defaults, keyword-only parameters, star arguments.
    "def outer(a, b=2, *rest, c, d=4, **kw):\n"
    "    total = a + b\n"
    "    def inner(x=10):\n"
    "        nonlocal total\n"
    "        total += x\n"
    "        return total, rest, sorted(kw.items())\n"
    "    return inner\n"
    "f = outer(1, 3, 5, 6, c=7, z=8)\n"
    "print(f(), f(1))\n"
    "print((lambda *a, **k: (a, sorted(k)))(1, 2, q=3))\n",
    // Generators, yield from, comprehensions of every kind.
    "def gen(n):\n"
    "    yield from range(n)\n"
    "    x = yield 'sent?'\n"
    "    yield x\n"
    "g = gen(2)\n"
    "print(next(g), next(g), next(g), g.send('back'))\n"
    "print([i * i for i in range(5)], {i: str(i) for i in range(3)}, {i % 3 for i in range(9)},\n"
    "      list(j for j in 'abc'))\n",
    // Every way out of try, except, finally and with blocks.
    "class CM:\n"
    "    def __enter__(self):\n"
    "        print('enter')\n"
    "        return self\n"
    "    def __exit__(self, t, v, tb):\n"
    "        print('exit', t.__name__ if t else None)\n"
    "        return t is KeyError\n"
    "def f():\n"
    "    for i in range(4):\n"
    "        try:\n"
    "            with CM():\n"
    "                if i == 0:\n"
    "                    continue\n"
    "                if i == 1:\n"
    "                    raise KeyError(i)\n"
    "                if i == 2:\n"
    "                    break\n"
    "        finally:\n"
    "            print('finally', i)\n"
    "    try:\n"
    "        return 'returned'\n"
    "    finally:\n"
    "        print('last finally')\n"
    "print(f())\n"
    "for i in range(3):\n"
    "    try:\n"
    "        pass\n"
    "    finally:\n"
    "        break\n"
    "print('broke at', i)\n"
    "try:\n"
    "    try:\n"
    "        1 / 0\n"
    "    except ZeroDivisionError as e:\n"
    "        raise ValueError('chained') from e\n"
    "except ValueError as e:\n"
    "    print(repr(e), repr(e.__cause__))\n",
    // Classes, super() and the class namespace's own __class__.
    "class A:\n"
    "    def who(self):\n"
    "        return 'A'\n"
    "class B(A):\n"
    "    __class__ = 'attribute'\n"
    "    def who(self):\n"
    "        return 'B>' + super().who()\n"
    "print(B().who(), B.__dict__['__class__'])\n",
    // Coroutines with async with and async for, driven by hand.
    "class M:\n"
    "    async def __aenter__(self):\n"
    "        return 'value'\n"
    "    async def __aexit__(self, t, v, tb):\n"
    "        return True\n"
    "class It:\n"
    "    def __init__(self):\n"
    "        self.n = 0\n"
    "    def __aiter__(self):\n"
    "        return self\n"
    "    async def __anext__(self):\n"
    "        self.n += 1\n"
    "        if self.n > 3:\n"
    "            raise StopAsyncIteration\n"
    "        return self.n\n"
    "async def main():\n"
    "    out = []\n"
    "    for i in range(3):\n"
    "        async with M() as v:\n"
    "            out.append(v)\n"
    "            raise ValueError\n"
    "    async for n in It():\n"
    "        out.append(n)\n"
    "    return out\n"
    "c = main()\n"
    "try:\n"
    "    c.send(None)\n"
    "except StopIteration as e:\n"
    "    print(e.value)\n",
    // Constants of every type the file holds, and a deep constant tuple.
    "print(1.25, -0.0, 3.4e38, 1e-45, 2j, 1.5 - 2j, 10 ** 30, -(10 ** 30), b'\\x00\\xff', 'long text ' * 4)\n"
    "print(0.1, 1 / 3, 16777217.0, 1.17549435e-38, 3.4028235e38, 123456.789, -2.5e-10, 1 / 3 * 1j)\n"
    "print(..., None, True, (1, (2.5, ('x', b'y'))), float('inf'))\n"
    "deep = ((((((((((((((((((((((((((((((((((((((((1,),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),),)\n"
    "print(len(repr(deep)))\n",
};

TEST_F(RoundTrip, LoadedModulesMatchCompiledOnesAndRunTheSame) {
    for (const char *source : PROGRAMS) {
        kty_module_t compiled = kty_compile(source);
        std::string bytes = kty_write_bytes(compiled);
        kty_module_t loaded;
        // A failed load leaves null pointers in loaded, so the comparisons below cannot go on. The
        // assertion also ends the loop, leaving later programs untried.
        ASSERT_EQ(kty_exc_text(kty_load_bytes(bytes, &loaded)), "") << source;
        expect_same_tables(compiled, loaded);
        expect_same_tree(compiled.rc, loaded.rc, "module");
        // Each module has its own context, so names set by this run are not visible to the loaded
        // module's run.
        std::string expected = kty_run(compiled);
        EXPECT_EQ(kty_run(loaded), expected) << source;
        // kty_run puts a '!' before an escaped exception. Without this check, two modules failing
        // in the same way would pass as equal.
        EXPECT_EQ(expected.find('!'), std::string::npos) << expected;
        // Two silent runs would match without showing anything.
        EXPECT_FALSE(expected.empty());
    }
}

TEST_F(RoundTrip, DeepNestsOfFunctionsAndTuples) {
    // Deeper than any recursion the loader or writer could afford on the board's stack.
    std::string source, indent;
    // Each function is the body of the one before, indented one space more. With a depth of 2 the
    // lines would be "def f0():", " def f1():" and then the return, two spaces in.
    const int depth = 60;
    for (int i = 0; i < depth; ++i) {
        source += indent + "def f" + std::to_string(i) + "():\n";
        indent += " ";
    }
    const int tuple_depth = 2000;
    // Opens all the parentheses, then closes each with ",)" so that every level is a tuple of one
    // item: a depth of 2 would give ((1,),).
    source += indent + "return " + std::string(tuple_depth, '(') + "1";
    for (int i = 0; i < tuple_depth; ++i) {
        source += ",)";
    }
    source += "\n";
    kty_module_t compiled = kty_compile(source.c_str());
    kty_module_t loaded;
    ASSERT_EQ(kty_exc_text(kty_load_bytes(kty_write_bytes(compiled), &loaded)), "");
    // Recursion is affordable here, since it follows the 60 functions and not the tuples.
    expect_same_tree(compiled.rc, loaded.rc, "module");
    // The tuple, walked down without recursion.
    ASSERT_EQ(loaded.n_obj, 1u);
    kt_obj_t t = loaded.context->constants.obj_table[0];
    int levels = 0;
    // Steps into the first item until it meets something that is not a tuple, adding one level
    // each time, so a nest cut short or flattened gives a lower count.
    while (kt_obj_is_exact_type(t, &kt_type_tuple)) {
        t = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(t))->items[0];
        ++levels;
    }
    EXPECT_EQ(levels, tuple_depth);
    // The value left at the bottom must be the 1 from the source, which shows that the innermost
    // item survived as well as the depth.
    EXPECT_EQ(t, kt_obj_new_small_int(1));
}

} // namespace
