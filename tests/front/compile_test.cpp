// The compiler and emitter: the shapes the code must have, encodings at their limits, and the
// errors of sources that exceed what an encoding can hold.
#include <string>

#include "py/emitbc.h"
#include "py/objexcept.h"
#include "py/state.h"
#include "tests/front/front_support.h"

namespace {

// Adds nothing to FrontTest; it only gives these tests a suite name of their own.
class Compiler : public FrontTest {};

// The listing of the function named name, from its header to the next blank line.
std::string listing_of(const std::string &src, const std::string &name) {
    std::string dis = dis_text(src);
    size_t at = dis.find("code " + name + ":");
    // An unknown name returns the whole listing, so that a failed search prints something useful.
    // The colon in the header text keeps f from matching a longer name that starts with f.
    if (at == std::string::npos) {
        return dis;
    }
    size_t end = dis.find("\n\n", at);
    // The listing keeps the newline of its last line, so searches may end in a newline there too.
    // The last function may have no blank line after it and then runs to the end of the text.
    return dis.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// ROT_TWO leaves the end below and the counter on top. The first JUMP goes to the test, so an
// empty range never enters the body, and DUP_TOP gives i a copy, so assigning to i does not
// disturb the count. The four stack slots in use at DUP_TOP_TWO and the one local make state 5.
// With a literal end only the counter stays on the stack, and the state is 4.
TEST_F(Compiler, RangeLoopIsACounterAndKeepsArgumentOrder) {
    // range(a(), b()) calls a first; break leaves through the pops of the two loop slots, the
    // else part pops them itself.
    EXPECT_EQ(listing_of("def f():\n"
                         "    for i in range(a(), b()):\n"
                         "        if i:\n"
                         "            break\n"
                         "    else:\n"
                         "        c()\n",
                         "f"),
              "code f: state 5 exc 0 flags 0x00 args 0 kwonly 0 defaults 0\n"
              "  line 2\n"
              "   0 LOAD_GLOBAL a\n"
              "   2 CALL_FUNCTION 0\n"
              "   4 LOAD_GLOBAL b\n"
              "   6 CALL_FUNCTION 0\n"
              "   8 ROT_TWO\n"
              "   9 JUMP 20\n"
              "  11 DUP_TOP\n"
              "  12 STORE_LOCAL_MULTI 0\n"
              "  line 3\n"
              "  13 LOAD_LOCAL_MULTI 0\n"
              "  14 POP_JUMP_IF_FALSE 18\n"
              "  line 4\n"
              "  16 JUMP 34\n"
              "  18 LOAD_SMALL_INT_MULTI 1\n"
              "  19 BINARY_OP_MULTI INPLACE_ADD\n"
              "  20 DUP_TOP_TWO\n"
              "  21 ROT_TWO\n"
              "  22 BINARY_OP_MULTI LESS\n"
              "  23 POP_JUMP_IF_TRUE 11\n"
              "  25 POP_TOP\n"
              "  26 POP_TOP\n"
              "  line 6\n"
              "  27 LOAD_GLOBAL c\n"
              "  29 CALL_FUNCTION 0\n"
              "  31 POP_TOP\n"
              "  32 JUMP 36\n"
              "  34 POP_TOP\n"
              "  35 POP_TOP\n"
              "  36 LOAD_NONE\n"
              "  37 RETURN_VALUE\n");
    // A literal end stays out of the stack; a negative step counts down with MORE.
    EXPECT_EQ(listing_of("def f():\n    for i in range(10, 0, -2):\n        pass\n", "f"),
              "code f: state 4 exc 0 flags 0x00 args 0 kwonly 0 defaults 0\n"
              "  line 2\n"
              "   0 LOAD_SMALL_INT_MULTI 10\n"
              "   1 JUMP 7\n"
              "   3 DUP_TOP\n"
              "   4 STORE_LOCAL_MULTI 0\n"
              "  line 3\n"
              "   5 LOAD_SMALL_INT_MULTI -2\n"
              "   6 BINARY_OP_MULTI INPLACE_ADD\n"
              "   7 DUP_TOP\n"
              "   8 LOAD_SMALL_INT_MULTI 0\n"
              "   9 BINARY_OP_MULTI MORE\n"
              "  10 POP_JUMP_IF_TRUE 3\n"
              "  12 POP_TOP\n"
              "  13 LOAD_NONE\n"
              "  14 RETURN_VALUE\n");
    // A step that is not a literal takes the general iterator.
    EXPECT_NE(listing_of("def f(k):\n    for i in range(0, 9, k):\n        pass\n", "f").find("GET_ITER_STACK"),
              std::string::npos);
}

// A swap needs no tuple: after ROT_TWO the value of c is on top and goes to a, then d goes to b.
// For a.x and c[d] the object and index are duplicated instead of evaluated twice, and the
// rotation puts the new value below them, where STORE_ATTR and STORE_SUBSCR expect it. State 8 is
// four parameters and four stack slots, reached in c[d] -= 2.
TEST_F(Compiler, SwapAndAugmentedAssignment) {
    EXPECT_EQ(listing_of("def f(a, b, c, d):\n    a, b = c, d\n    a.x += 1\n    c[d] -= 2\n", "f"),
              "code f: state 8 exc 0 flags 0x00 args 4 kwonly 0 defaults 0\n"
              "  params: a b c d\n"
              "  line 2\n"
              "   0 LOAD_LOCAL_MULTI 2\n"
              "   1 LOAD_LOCAL_MULTI 3\n"
              "   2 ROT_TWO\n"
              "   3 STORE_LOCAL_MULTI 0\n"
              "   4 STORE_LOCAL_MULTI 1\n"
              "  line 3\n"
              "   5 LOAD_LOCAL_MULTI 0\n"
              "   6 DUP_TOP\n"
              "   7 LOAD_ATTR x\n"
              "   9 LOAD_SMALL_INT_MULTI 1\n"
              "  10 BINARY_OP_MULTI INPLACE_ADD\n"
              "  11 ROT_TWO\n"
              "  12 STORE_ATTR x\n"
              "  line 4\n"
              "  14 LOAD_LOCAL_MULTI 2\n"
              "  15 LOAD_LOCAL_MULTI 3\n"
              "  16 DUP_TOP_TWO\n"
              "  17 LOAD_SUBSCR\n"
              "  18 LOAD_SMALL_INT_MULTI 2\n"
              "  19 BINARY_OP_MULTI INPLACE_SUBTRACT\n"
              "  20 ROT_THREE\n"
              "  21 STORE_SUBSCR\n"
              "  22 LOAD_NONE\n"
              "  23 RETURN_VALUE\n");
}

// The two open handlers, the with and the try inside it, give exc 2. The normal path pushes None
// at 10 and falls into the finally body at 11, the same address SETUP_FINALLY names, so both ways
// in share one copy of the body. The END_FINALLY at 14 belongs to the with block.
TEST_F(Compiler, WithAndFinally) {
    // A return in the finally body makes its END_FINALLY unreachable; the with block still
    // has its cleanup, reached by the exception and unwinding paths.
    EXPECT_EQ(listing_of("def f(m, n):\n"
                         "    with m as x:\n"
                         "        try:\n"
                         "            n()\n"
                         "        finally:\n"
                         "            return x\n",
                         "f"),
              "code f: state 8 exc 2 flags 0x00 args 2 kwonly 0 defaults 0\n"
              "  params: m n\n"
              "  line 2\n"
              "   0 LOAD_LOCAL_MULTI 0\n"
              "   1 SETUP_WITH 13\n"
              "   3 STORE_LOCAL_MULTI 2\n"
              "  line 3\n"
              "   4 SETUP_FINALLY 11\n"
              "  line 4\n"
              "   6 LOAD_LOCAL_MULTI 1\n"
              "   7 CALL_FUNCTION 0\n"
              "   9 POP_TOP\n"
              "  10 LOAD_NONE\n"
              "  line 6\n"
              "  11 LOAD_LOCAL_MULTI 2\n"
              "  12 RETURN_VALUE\n"
              "  13 WITH_CLEANUP\n"
              "  14 END_FINALLY\n"
              "  15 LOAD_NONE\n"
              "  16 RETURN_VALUE\n");
}

TEST_F(Compiler, ExceptAsClearsTheName) {
    std::string f = listing_of("def f(a):\n    try:\n        a()\n    except E as e:\n        a(e)\n", "f");
    // The clause body runs inside a finally that sets the name to None and deletes it.
    EXPECT_NE(f.find("SETUP_FINALLY"), std::string::npos) << f;
    EXPECT_NE(f.find("LOAD_NONE\n  ") , std::string::npos) << f;
    // The parameter a is local 0 and e is local 1, so the number shows that it is the clause name
    // that is deleted.
    EXPECT_NE(f.find("DELETE_LOCAL 1"), std::string::npos) << f;
    EXPECT_NE(f.find("  line 4\n"), std::string::npos) << f; // the clause has its own line
}

// Only locals 0 to 15 have one-byte loads and stores; from 16 on the number is a separate operand
// byte. Small ints have a similar limit of their own.
TEST_F(Compiler, OneByteFormsAndTheirLimits) {
    std::string f = listing_of("def f():\n"
                               "    a0=a1=a2=a3=a4=a5=a6=a7=a8=a9=a10=a11=a12=a13=a14=a15=a16=a17=a18=a19=0\n"
                               "    return a15, a16, a19\n",
                               "f");
    // The offsets prove the sizes. The zero takes one byte and its 19 copies take 19, so the
    // stores start at 20. Sixteen short stores reach 36, four long ones reach 44, and there the
    // short load of a15 stands, with a16 at 45 and a19 at 47.
    EXPECT_NE(f.find("LOAD_LOCAL_MULTI 15\n  45 LOAD_LOCAL 16\n  47 LOAD_LOCAL 19\n"), std::string::npos) << f;
    EXPECT_NE(f.find("STORE_LOCAL_MULTI 15\n  36 STORE_LOCAL 16\n"), std::string::npos) << f;
    // Small ints -16..47 take one byte; others a signed operand whose sign sits in bit 6.
    std::string m = listing_of("y = [47, 48, -16, -17, 1000, 64, -64, -65]\n", "<module>");
    // The gap to the next offset is the size of each load. 48 fits one operand byte, so 1 to 3; 64
    // would look negative in one byte and takes two, so 9 to 12. On the other side -64 still fits
    // one byte, 12 to 14, and -65 does not, 14 to 17.
    EXPECT_NE(m.find("   0 LOAD_SMALL_INT_MULTI 47\n"
                     "   1 LOAD_SMALL_INT 48\n"
                     "   3 LOAD_SMALL_INT_MULTI -16\n"
                     "   4 LOAD_SMALL_INT -17\n"
                     "   6 LOAD_SMALL_INT 1000\n"
                     "   9 LOAD_SMALL_INT 64\n"
                     "  12 LOAD_SMALL_INT -64\n"
                     "  14 LOAD_SMALL_INT -65\n"
                     "  17 BUILD_LIST 8\n"),
              std::string::npos)
        << m;
}

// Both functions get the same long body, and the width of a jump is read from the offset of the
// instruction after it, since the listing does not print widths.
TEST_F(Compiler, JumpsTakeTwoBytesOnlyWhenFar) {
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body += "        x = y\n"; // 4 bytes each
    }
    std::string f = listing_of("def f(y):\n    while y:\n" + body + "    return\n", "f");
    // The test at the bottom jumps back more than 63 bytes: a two-byte signed jump, so the
    // next instruction is three bytes on.
    size_t pos = f.find("POP_JUMP_IF_TRUE 3\n");
    // The loop starts with a jump to the test at its bottom. The body beginning at offset 3 and
    // not 2 therefore shows that this forward jump is three bytes long as well.
    ASSERT_NE(pos, std::string::npos) << f;
    // The line holding the match is found by going back to the newline before it. std::stoi skips
    // the leading spaces and stops at the opcode name, which leaves the offset.
    size_t line_start = f.rfind('\n', pos) + 1;
    int at = std::stoi(f.substr(line_start, pos - line_start));
    EXPECT_NE(f.find(std::to_string(at + 3) + " LOAD_NONE"), std::string::npos) << f;
    // A forward conditional jump over more than 127 bytes uses two bytes as well.
    std::string g = listing_of("def g(y):\n    if y:\n" + body + "    return 1\n", "g");
    // The load of y takes offset 0 and the jump starts at 1, so a body that begins at 4 means one
    // opcode byte and two offset bytes.
    EXPECT_NE(g.find("   1 POP_JUMP_IF_FALSE"), std::string::npos);
    EXPECT_NE(g.find("   4 LOAD_LOCAL_MULTI 0\n"), std::string::npos) << g;
}

// Code after a return is still compiled, but the emitter must drop its bytes until something can
// jump there again.
TEST_F(Compiler, UnreachableCodeMakesNoBytes) {
    std::string f = listing_of("def f():\n    return 1\n    x = 2\n    y = 3\n", "f");
    EXPECT_EQ(f.find("STORE"), std::string::npos) << f;
    EXPECT_NE(f.find("   1 RETURN_VALUE\n"), std::string::npos) << f;
}

TEST_F(Compiler, BlankLinesBeforeTheFirstStatementMakeNoCode) {
    // The parser keeps the newline of a leading blank or comment line; it must not become a
    // value left on the stack.
    std::string m = listing_of("# comment\n\nx = 1\n", "<module>");
    EXPECT_EQ(m.find("LOAD_CONST_OBJ"), std::string::npos) << m;
    // The assignment needs a single stack slot, so any value left over from the blank lines would
    // raise the state. The space after the 1 keeps 10 and above from matching.
    EXPECT_NE(m.find("state 1 "), std::string::npos) << m;
}

TEST_F(Compiler, BreakThroughFinallyDropsTheIterator) {
    std::string f = listing_of("def f(x):\n    for i in x:\n        try:\n            break\n        finally:\n            pass\n",
                               "f");
    // The count is the number of handlers to leave on the way, here the one try. The drop-iter
    // mark has the jump remove the iterator too, because the finally body must run first and plain
    // pops placed before the jump would come too early.
    EXPECT_NE(f.find("UNWIND_JUMP 13 count 1 drop-iter\n"), std::string::npos) << f;
    // With no handler to leave, break drops the four iterator slots itself.
    std::string g = listing_of("def g(x):\n    for i in x:\n        break\n", "g");
    // GET_ITER_STACK turns the iterable into four stack slots, and all four must go before the
    // jump, or the code after the loop would find the stack at the wrong depth.
    EXPECT_NE(g.find("POP_TOP\n   6 POP_TOP\n   7 POP_TOP\n   8 POP_TOP\n   9 JUMP"), std::string::npos) << g;
}

// The cells line lists local numbers: x is parameter 0 and stays there, but its slot is to hold a
// cell. In g the captured cell arrives as a hidden first parameter, shown as a star, and is read
// through LOAD_CELL.
TEST_F(Compiler, CellParameterKeepsItsSlot) {
    std::string f = listing_of("def f(x):\n    def g():\n        return x\n    return g\n", "f");
    EXPECT_NE(f.find("  params: x\n  cells: 0\n"), std::string::npos) << f;
    std::string g = listing_of("def f(x):\n    def g():\n        return x\n    return g\n", "g");
    EXPECT_NE(g.find("  params: *\n"), std::string::npos) << g; // the free variable comes first
    EXPECT_NE(g.find("LOAD_CELL 0"), std::string::npos) << g;
}

// 0.0 == -0.0 holds for floats, so a table that looked up constants by plain equality would merge
// the two and lose the sign.
TEST_F(Compiler, ConstantsShareEntriesButSignedZerosDoNot) {
    std::string m = listing_of("w = [1.5, 1.5, 0.0, -0.0, 0.0, 'a long text!', 'a long text!']\n", "<module>");
    // Entries are numbered by first use: 1.5 is 0, 0.0 is 1, -0.0 is 2 and the string is 3. A
    // repeated constant loads the old number, as the 0.0 at offset 8 does.
    EXPECT_NE(m.find("LOAD_CONST_OBJ 0 1.5\n   2 LOAD_CONST_OBJ 0 1.5\n"), std::string::npos) << m;
    EXPECT_NE(m.find("LOAD_CONST_OBJ 1 0.0\n   6 LOAD_CONST_OBJ 2 -0.0\n   8 LOAD_CONST_OBJ 1 0.0\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("LOAD_CONST_OBJ 3 'a long text!'\n  12 LOAD_CONST_OBJ 3 'a long text!'"), std::string::npos)
        << m;
    // Tuples compare item by item, so (0.0,) and (-0.0,) stay apart too.
    std::string t = listing_of("a = (0.0,)\nb = (-0.0,)\nc = (0.0,)\n", "<module>");
    // The tuple assigned to b gets entry 1, while the one for c finds entry 0 again.
    EXPECT_NE(t.find("LOAD_CONST_OBJ 1 (-0.0,)"), std::string::npos) << t;
    EXPECT_NE(t.find("LOAD_CONST_OBJ 0 (0.0,)\n  10 STORE_NAME c"), std::string::npos) << t;
}

TEST_F(Compiler, LineNumbersFollowTheStatements) {
    std::string src = "def f():\n    a = 1\n";
    for (int i = 0; i < 200; ++i) {
        src += "\n";
    }
    src += "    b = 2\n";
    std::string f = listing_of(src, "f");
    EXPECT_NE(f.find("  line 2\n   0 LOAD_SMALL_INT_MULTI 1\n   1 STORE_LOCAL_MULTI 0\n  line 203\n"),
              std::string::npos)
        << f;
    // The while test is compiled at the bottom and only increasing lines are recorded.
    std::string w = listing_of("def g(a):\n    while a:\n        a = a - 1\n", "g");
    EXPECT_EQ(w.find("line 2\n   0 JUMP"), w.find("line 2")) << w;
}

TEST_F(Compiler, ScopeFlagsAndArguments) {
    // The parameters a and b make args 2, and d and e make kwonly 2. Only b counts under defaults,
    // because e is keyword-only. The star parameters are in neither count.
    EXPECT_NE(listing_of("def f(a, b=1, *c, d, e=2, **g):\n    yield\n", "f")
                  .find("flags 0x0f args 2 kwonly 2 defaults 1"),
              std::string::npos);
    // A plain function has flags 0x00. The async one has 0x10 and also the lowest bit, which is
    // among those set in the generator above.
    EXPECT_NE(listing_of("async def f():\n    await x\n", "f").find("flags 0x11"), std::string::npos);
    // The star parameter is numbered after the keyword-only ones.
    EXPECT_NE(listing_of("def f(a, *c, d):\n    return c\n", "f").find("params: a d\n  line 2\n"
                                                                          "   0 LOAD_LOCAL_MULTI 2\n"),
              std::string::npos);
}

// Each limit is tried at the last value that fits and at the first that does not, so a limit that
// is off by one in either direction fails the test. An empty error string means that the source
// compiled.
TEST_F(Compiler, EncodingLimitsAreSyntaxErrors) {
    auto call_with = [](int n) {
        std::string args;
        for (int i = 0; i < n; ++i) {
            args += (i ? ",x" : "x");
        }
        return "f(" + args + ")\n";
    };
    EXPECT_EQ(compile_error(call_with(255)), "");
    // The count of positional arguments has only eight bits of the call operand, with the keyword
    // count above them. 256 would spill into that and turn into one keyword argument.
    EXPECT_EQ(compile_error(call_with(256)), "SyntaxError: too many arguments line 1");

    auto unpack_with = [](int before) {
        std::string targets;
        for (int i = 0; i < before; ++i) {
            targets += "a,";
        }
        return targets + "*b = c\n";
    };
    EXPECT_EQ(compile_error(unpack_with(255)), "");
    // The operand of a starred unpack is packed the same way: the targets before the star in the
    // low eight bits, those after it above.
    EXPECT_EQ(compile_error(unpack_with(256)), "SyntaxError: too many expressions in star-unpacking assignment line 1");

    // The cell list holds local numbers in single bytes (and so a closure never captures more
    // than 255).
    std::string defs = "def f():\n";
    std::string uses;
    for (int i = 0; i < 256; ++i) {
        defs += "    v" + std::to_string(i) + " = 0\n";
        uses += (i ? "+v" : "v") + std::to_string(i);
    }
    EXPECT_EQ(compile_error(defs + "    def g():\n        return " + uses + "\n"),
              "SyntaxError: too many local variables line 1");

    // A scope nests at most 127 blocks, so break leaves at most 127 at once.
    auto nested_break = [](int depth) {
        std::string src = "for i in x:\n";
        std::string indent = "    ";
        for (int i = 0; i < depth; ++i) {
            src += indent + "try:\n";
            indent += " ";
        }
        // The break stands inside all the try blocks, so it has to leave every one of them before
        // it reaches the loop.
        src += indent + "break\n";
        for (int i = depth; i-- > 0;) {
            // The indent loses its space before the finally is written, so that the clause lines
            // up with its own try, from the innermost outwards.
            indent.pop_back();
            src += indent + "finally:\n" + indent + " pass\n";
        }
        return src;
    };
    EXPECT_EQ(compile_error(nested_break(127)), "");
    EXPECT_EQ(compile_error(nested_break(128)), "SyntaxError: too many statically nested blocks line 129");
}

TEST_F(Compiler, TheVerifierAcceptsWhatTheCompilerWrites) {
    // Shapes where the two disagreed: jumps out of finally bodies entered by another jump (the
    // frame must hold the body's two-word marker and the new destination), returns out of loops
    // inside finally bodies, many unwinding jumps in one function, and nesting at the limit.
    auto nest_of_jumps = [](int depth, const char *block) {
        std::string src = "def f(x):\n for q in x:\n";
        std::string indent = "  ";
        for (int i = 0; i < depth; ++i) {
            // Each level holds all three ways out, so every depth has jumps that leave a different
            // number of blocks. The conditions keep the code after them reachable.
            src += indent + "if x: break\n" + indent + "if x: continue\n" + indent + "if x: return 1\n";
            src += indent + block + "\n";
            indent += " ";
        }
        src += indent + "if x: return 2\n" + indent + "continue\n";
        // Only try blocks get the finally parts; for a with block the second condition ends the
        // loop at once, since with has no closing clause.
        for (int i = depth; i-- > 0 && std::string(block) == "try:";) {
            indent.pop_back();
            // These jumps start in a finally body that may itself be running because of a break,
            // continue or return, so they replace an exit that is still pending.
            src += indent + "finally:\n" + indent + " if x: break\n" + indent + " continue\n";
        }
        return src;
    };
    std::string many_loops = "def f(x):\n";
    for (int i = 0; i < 5000; ++i) {
        // Every one of these loops needs an unwinding jump, since its break has a finally to run.
        // The number of such jumps in one function is what this source strains, not their depth.
        many_loops += "    for i in x:\n        try:\n            break\n        finally:\n            pass\n";
    }
    struct Case {
        const char *what;
        std::string src;
    } cases[] = {
        {"continue after break", "def f():\n c = 0\n while c < 2:\n  c += 1\n  try:\n   break\n  finally:\n   continue\n"},
        {"continue after continue", "def f():\n for i in range(3):\n  try:\n   continue\n  finally:\n   continue\n"},
        {"break after return", "def f(x):\n for i in x:\n  try:\n   return i\n  finally:\n   break\n"},
        {"return from a counted loop", "def f(n):\n try:\n  pass\n finally:\n  for i in range(n, 9):\n   return i\n"},
        {"return from iteration", "def f(x):\n try:\n  return 1\n finally:\n  for i in x:\n   for j in x:\n    return j\n"},
        {"yield after a jump", "def f(x):\n for i in x:\n  try:\n   break\n  finally:\n   for j in x:\n    yield j\n    return\n"},
        {"try nest at the limit", nest_of_jumps(127, "try:")},
        {"with nest at the limit", nest_of_jumps(127, "with x:")},
        {"5000 loops with unwinding jumps", many_loops},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The verifier works out stack and handler depths from the bytes alone. If its idea of a
        // depth differs from what the compiler recorded, code that is fine would be refused.
        EXPECT_EQ(verifier_verdict(c.src), "ok");
    }
}

TEST_F(Compiler, SixteenBitCountsAreNotExceeded) {
    // A display of 65536 items would need a deeper value stack than the state size records.
    std::string display = "x = [0";
    for (int i = 1; i < 65536; ++i) {
        display += ",0";
    }
    // All items are on the stack before the list is built, so 65536 of them need one slot more
    // than 16 bits can count. This is a RuntimeError and carries no line number.
    EXPECT_EQ(compile_error(display + "]\n"), "RuntimeError: expression too big to compile");
    // The same kind of source with few items compiles, so it is the size that causes the error
    // above.
    EXPECT_EQ(compile_error("x = [0,0,0]\n"), "");

    // A scope counts its names in 16 bits.
    std::string names;
    // Each name is new, v0 to v65535, because a repeated name would add nothing to the count.
    for (int i = 0; i < 65536; ++i) {
        names += "v" + std::to_string(i) + "=0\n";
    }
    EXPECT_EQ(compile_error(names), "RuntimeError: too many names for one module");
}

TEST_F(Compiler, PromptLinesShowTheirValue) {
    // The second argument compiles the source as prompt input. 1 + 1 is folded to 2 beforehand.
    // The print function is loaded before the value because a call expects it below its arguments,
    // and POP_TOP drops what it returns.
    EXPECT_EQ(dis_text("1 + 1\n", true), "code <module>: state 2 exc 0 flags 0x00 args 0 kwonly 0 defaults 0\n"
                                           "  line 1\n"
                                           "   0 LOAD_NAME __repl_print__\n"
                                           "   2 LOAD_SMALL_INT_MULTI 2\n"
                                           "   3 CALL_FUNCTION 1\n"
                                           "   5 POP_TOP\n"
                                           "   6 LOAD_NONE\n"
                                           "   7 RETURN_VALUE\n");
    // In a file the constant statement makes no code at all.
    EXPECT_EQ(dis_text("1 + 1\n").find("CALL"), std::string::npos);
}

TEST_F(Compiler, OptimisationLevels) {
    const char *src = "def f(x):\n    assert x, 'no'\n    return __debug__\n";
    EXPECT_NE(listing_of(src, "f").find("LOAD_GLOBAL AssertionError"), std::string::npos);
    EXPECT_NE(listing_of(src, "f").find("LOAD_TRUE"), std::string::npos);
    // The level is read when the source is compiled, so the same text gives other code from here
    // on. The listings for the default level must therefore come before this line.
    KT_STATE_VM(kt_optimise_value) = 1;
    std::string f = listing_of(src, "f");
    EXPECT_EQ(f.find("AssertionError"), std::string::npos) << f;
    EXPECT_NE(f.find("LOAD_FALSE"), std::string::npos) << f;
    EXPECT_NE(f.find("line 3"), std::string::npos) << f;
    // From level 3 on no line numbers are recorded.
    KT_STATE_VM(kt_optimise_value) = 3;
    EXPECT_EQ(listing_of(src, "f").find("line 3"), std::string::npos);
}

TEST_F(Compiler, QstrNumbersBeyondTheTableRaise) {
    kt_obj_t exc = kt_test_catch([] {
        kt_emit_common_t common;
        kt_emit_common_init(&common, qstr_from_str("<test>"));
        // 0x10000 is the first number that does not fit in 16 bits. It has to raise instead of
        // being cut to 0, which would quietly name another string.
        kt_emit_common_use_qstr(&common, 0x10000);
    });
    // kt_test_catch gives KT_OBJ_NULL when nothing was raised. The assertion ends the test in that
    // case, before the null reaches the type check.
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_TRUE(kt_obj_exception_match(exc, &kt_type_RuntimeError));
}

TEST_F(Compiler, ErrorsCarryTheirLine) {
    struct Case {
        const char *src;
        const char *error;
    } cases[] = {
        {"x = 1\nreturn x\n", "SyntaxError: 'return' outside function line 2"},
        {"def f():\n    pass\nbreak\n", "SyntaxError: 'break' outside loop line 3"},
        {"while x:\n    def f():\n        continue\n", "SyntaxError: 'continue' not properly in loop line 3"},
        {"def f(a, a):\n    pass\n", "SyntaxError: duplicate argument in function definition line 1"},
        {"def f(a=1, b):\n    pass\n", "SyntaxError: non-default argument follows default argument line 1"},
        {"f(a=1, b)\n", "SyntaxError: positional argument follows keyword argument line 1"},
        {"x = {1: 2, 3}\n", "SyntaxError: expecting key:value for dict line 1"},
        {"x = {1, 2: 3}\n", "SyntaxError: expecting just a value for set line 1"},
        {"a, *b, *c = d\n", "SyntaxError: multiple starred expressions in assignment line 1"},
        {"def f():\n    x = 1\n    global x\n", "SyntaxError: name used prior to global declaration line 3"},
        {"nonlocal x\n", "SyntaxError: nonlocal declaration not allowed at module level line 1"},
        {"def f():\n    nonlocal x\n", "SyntaxError: no binding for nonlocal found line 2"},
        {"def f():\n    from m import *\n", "SyntaxError: import * only allowed at module level line 2"},
        {"@ketch.native\ndef f(): pass\n", "SyntaxError: invalid ketch decorator line 1"},
        {"class C:\n    def m():\n        super().m()\n", "SyntaxError: super() can't find self line 3"},
        {"x = yield\n", "SyntaxError: 'yield' outside function line 1"},
        {"async def f():\n    yield from g\n", "SyntaxError: 'yield from' inside async function line 2"},
        {"1 = x\n", "SyntaxError: cannot assign to literal line 1"},
        {"f() = 1\n", "SyntaxError: cannot assign to function call line 1"},
        {"try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n", "SyntaxError: default 'except' must be last line 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(compile_error(c.src), c.error);
    }
    // ketch.bytecode is accepted and not called.
    EXPECT_EQ(listing_of("@ketch.bytecode\ndef f(): pass\n", "<module>").find("CALL_FUNCTION"), std::string::npos);
}

} // namespace

namespace {

// Drives the emitter's passes by hand: pass 4 writing more than pass 3 measured.
TEST_F(Compiler, EmitPassThatGrowsIsRunAgainInABiggerBlock) {
    kt_obj_t exc = kt_test_catch([] {
        kt_emit_common_t common;
        kt_emit_common_init(&common, qstr_from_str("<test>"));
        scope_t *scope = scope_new(SCOPE_MODULE, KT_PARSE_NODE_NULL, KT_QSTRnull, 1);
        emit_t *emit = emit_bc_new(&common);
        // The label table gets its size before the first pass starts. This body has no jumps, so
        // one entry is enough.
        emit_bc_set_max_num_labels(emit, 1);
        auto body = [&](pass_kind_t pass, int n_loads) {
            kt_emit_bc_start_pass(emit, pass, scope);
            for (int i = 0; i < n_loads; ++i) {
                // Values from 1000 up lie outside the one-byte range, so each load takes three
                // bytes and its pop one more. One round gives 4 + 2 = 6 bytes of code and twenty
                // give 82, well beyond the measured block.
                kt_emit_bc_load_const_small_int(emit, 1000 + i);
                kt_emit_bc_pop_top(emit);
            }
            kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
            kt_emit_bc_return_value(emit);
            return kt_emit_bc_end_pass(emit);
        };
        // The order matters: the first pass finds the stack depth, the second the code size, and
        // the emit pass writes into a block of that size.
        EXPECT_TRUE(body(KT_PASS_STACK_SIZE, 1));
        EXPECT_TRUE(body(KT_PASS_CODE_SIZE, 1));
        // Longer than measured: nothing is written past the block, and the pass runs again.
        EXPECT_FALSE(body(KT_PASS_EMIT, 20));
        EXPECT_TRUE(body(KT_PASS_EMIT, 20));
        const kt_raw_code_t *rc = scope->raw_code;
        // An assertion that fails in here leaves only the lambda; the check of exc after it still
        // runs.
        ASSERT_EQ(rc->kind, KT_CODE_BYTECODE);
        kt_bc_prelude_t prelude;
        kt_bc_decode_prelude(rc->fun_data, &prelude);
        size_t n = 0;
        // The walk starts behind the prelude and steps by instruction size, so it stays in step
        // only if every opcode was written whole.
        for (const byte *ip = prelude.opcodes; ip < rc->fun_data + rc->fun_data_len; ip += kt_bc_instruction_size(ip)) {
            ++n;
        }
        // Twenty pairs of load and pop, then LOAD_NONE and RETURN_VALUE, make 42 instructions.
        EXPECT_EQ(n, 2u * 20 + 2);
    });
    EXPECT_EQ(exc, KT_OBJ_NULL);
}

} // namespace
