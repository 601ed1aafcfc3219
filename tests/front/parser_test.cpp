// The parser: grammar tables, node building and folding, const(), errors.
#include "tests/front/front_support.h"

namespace {

// Checks the parser through the printed form of its trees, so rule names, rule numbers, child
// counts and line numbers are all part of the expected strings, and a change to the grammar's
// numbering shows up here. parse_text gives the tree or, when parsing raises, the error text in
// its place, so both are compared in the same way. value_of narrows a tree to the right-hand side
// of an assignment for the tests that look at one expression.
class Parser : public FrontTest {};

// The tree of "x = <expr>" with the statement node and the target left out.
std::string value_of(const std::string &expr) {
    std::string tree = parse_text("x = " + expr + "\n");
    // The first line is the statement node and the second the target, id(x), so the value starts
    // after the second newline.
    size_t first = tree.find('\n');
    size_t second = tree.find('\n', first + 1);
    // Anything that is not an assignment tree, such as an error text, is returned whole, so the
    // caller can match it or show it.
    if (tree.rfind("expr_stmt", 0) != 0 || second == std::string::npos) {
        return tree;
    }
    // Drop the indentation of one level.
    std::string rest = tree.substr(second + 1), out;
    size_t pos = 0;
    // Counts on every line of the printed tree ending in a newline, the last one included.
    while (pos < rest.size()) {
        size_t end = rest.find('\n', pos);
        std::string line = rest.substr(pos, end - pos);
        // Two blanks are one level. Deeper lines keep the rest of their indentation, so the shape
        // below the value is preserved.
        out += (line.rfind("  ", 0) == 0 ? line.substr(2) : line) + "\n";
        pos = end + 1;
    }
    return out;
}

// Small integers print as int(), and folded floats and tuples as const(). A remainder takes the
// sign of the divisor: 7 is -3 * -3 - 2, so 7 % -3 gives -2. Precedence shows in 1 | 2 ^ 7 & 3: 7
// & 3 is 3, 2 ^ 3 is 1, and 1 | 1 is 1. In x or True or y the True settles the result, so y is
// dropped, but x must still be evaluated and stays. A leading False in an or decides nothing and
// goes away, leaving y alone.
TEST_F(Parser, ConstantsFoldWhenTheyCan) {
    struct Case {
        const char *expr;
        const char *tree;
    } cases[] = {
        {"2 ** 10", "int(1024)\n"},
        {"1 << 4", "int(16)\n"},
        {"~5", "int(-6)\n"},
        {"-3", "int(-3)\n"},
        {"7 // 2", "int(3)\n"},
        {"7 % -3", "int(-2)\n"},
        {"1 | 2 ^ 7 & 3", "int(1)\n"},
        {"(1)", "int(1)\n"},
        {"1.5 * 2", "const(3.0) line 1\n"},
        {"(1, 2)", "const((1, 2)) line 1\n"},
        {"(1,)", "const((1,)) line 1\n"},
        {"1, 'a'", "const((1, 'a')) line 1\n"},
        {"((1, 2), 3)", "const(((1, 2), 3)) line 1\n"},
        {"not None", "tok(16)\n"},
        {"False and y", "tok(14)\n"},
        {"x or True or y", "or_test(30) n=2 line 1\n  id(x)\n  tok(16)\n"},
        {"False or y", "id(y)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(value_of(c.expr), c.tree);
    }
}

TEST_F(Parser, FoldingNeverRaises) {
    // These would raise when computed: they stay as operations for run time.
    for (const char *expr : {"1 / 0", "1 // 0", "1 % 0", "1 << -1", "(1+2j) * 2", "1.5 | 2", "~1.5",
                             "2 ** 0.5 * (-1) ** 0.5"}) {
        SCOPED_TRACE(expr);
        std::string tree = value_of(expr);
        EXPECT_EQ(tree.find("Error"), std::string::npos) << tree;
        // rfind from position 0 matches only at the start, so this rules out a folded root while
        // constant operands further down are allowed.
        EXPECT_NE(tree.rfind("int(", 0), 0u) << tree;
        EXPECT_NE(tree.rfind("const(", 0), 0u) << tree;
    }
    // Folding in 32-bit words must not wrap.
    EXPECT_EQ(value_of("(1 << 30) - 1"), "int(1073741823)\n");
    // Both cases pass through 1073741824, one more than the largest value that prints as int(),
    // and end up back in range. The lower end, -1073741824, is itself still an int().
    EXPECT_EQ(value_of("-(1 << 30)"), "int(-1073741824)\n");
}

TEST_F(Parser, HugeIntegerResultsAreLeftToRunTime) {
    // A result of more than 128 bits would cost compile time and constant space; the estimate
    // is made from the operands, before anything is computed (2 ** 30000000 would take minutes).
    for (const char *expr : {"2 ** 30000000", "10 ** 40", "1 << 129", "1 << 100000000000", "(2 ** 64) * (2 ** 65)",
                             "-(2 ** 100) * 3 ** 20", "(2 ** 60) ** 3", "1 ** (10 ** 20)"}) {
        SCOPED_TRACE(expr);
        std::string tree = value_of(expr);
        EXPECT_NE(tree.rfind("int(", 0), 0u) << tree;
        EXPECT_NE(tree.rfind("const(", 0), 0u) << tree;
    }
    // Up to the bound they still fold, also when the right operand is negative.
    EXPECT_EQ(value_of("2 ** 64"), "const(18446744073709551616) line 1\n");
    EXPECT_EQ(value_of("1 << 127"), "const(170141183460469231731687303715884105728) line 1\n");
    EXPECT_EQ(value_of("(2 ** 40) * -(2 ** 40)"), "const(-1208925819614629174706176) line 1\n");
    EXPECT_EQ(value_of("(-2) ** 3"), "int(-8)\n");
}

TEST_F(Parser, DisplaysKeepTheirShape) {
    EXPECT_EQ(value_of("()"), "atom_paren(45) n=1 line 1\n  NULL\n");
    EXPECT_EQ(value_of("[1, 2]").rfind("atom_bracket(46)", 0), 0u);
    EXPECT_EQ(value_of("(a, b)").rfind("atom_paren(45) n=1", 0), 0u);
    EXPECT_EQ(value_of("(a,)"), "atom_paren(45) n=1 line 1\n  testlist_comp(147) n=1 line 1\n    id(a)\n");
    EXPECT_EQ(value_of("(a, 1, 2)"), "atom_paren(45) n=1 line 1\n  testlist_comp(147) n=3 line 1\n    id(a)\n"
                                     "    int(1)\n    int(2)\n");
    EXPECT_EQ(value_of("(1, 2, 3, 4)"), "const((1, 2, 3, 4)) line 1\n");
}

TEST_F(Parser, ConstantStatementsMakeNoNodes) {
    // A docstring and other constant statements become pass statements.
    std::string tree = parse_text("'''doc'''\nx = 1\n");
    EXPECT_EQ(tree, "file_input_2(1) n=2 line 1\n  pass_stmt(8) n=0 line 1\n  expr_stmt(5) n=2 line 2\n"
                    "    id(x)\n    int(1)\n");
    // A single statement is the root itself, with no file_input_2 node above it.
    EXPECT_EQ(parse_text("1 + 1\n"), "pass_stmt(8) n=0 line 1\n");
    // At the prompt the value is kept, to be shown.
    EXPECT_EQ(parse_text("1 + 1\n", KT_PARSE_SINGLE_INPUT), "expr_stmt(5) n=2 line 1\n  int(2)\n  NULL\n");
    // A name alone is looked up (it may raise NameError), so it stays.
    EXPECT_EQ(parse_text("x\n").rfind("expr_stmt", 0), 0u);
}

TEST_F(Parser, ConstDeclarations) {
    // The name is assigned and later uses see the literal.
    std::string tree = parse_text("X = const(4)\ny = X + 1\n");
    // The literal takes the place of X before folding, so X + 1 becomes 4 + 1 and the tree holds
    // 5.
    EXPECT_EQ(tree, "file_input_2(1) n=2 line 1\n  expr_stmt(5) n=2 line 1\n    id(X)\n    int(4)\n"
                    "  expr_stmt(5) n=2 line 2\n    id(y)\n    int(5)\n");
    // A name starting with "_" defines nothing at run time.
    EXPECT_EQ(parse_text("_Y = const(4)\nz = _Y\n"),
              "file_input_2(1) n=2 line 1\n  pass_stmt(8) n=0 line 1\n  expr_stmt(5) n=2 line 2\n    id(z)\n"
              "    int(4)\n");
    EXPECT_EQ(parse_text("X = const(foo())\n"), "SyntaxError: the value of const() must be a constant line 1");
    EXPECT_EQ(parse_text("X: int = const(2)\nX\n").find("int(2)") != std::string::npos, true);
    // Augmented and chained assignments are not declarations.
    EXPECT_NE(parse_text("X = Y = const(1)\nX\n").find("id(X)\n"), std::string::npos);
}

TEST_F(Parser, ErrnoNamesFold) {
    EXPECT_EQ(value_of("errno.ENOENT"), "int(2)\n");
    // Linux numbers this error 107, so the folded value is not that of a Linux host's errno.h. A
    // name that is not known stays an ordinary attribute lookup, as the next check shows.
    EXPECT_EQ(value_of("errno.ENOTCONN"), "int(128)\n");
    EXPECT_EQ(value_of("errno.nothing").rfind("atom_expr_normal", 0), 0u);
}

TEST_F(Parser, NumberLiterals) {
    EXPECT_EQ(value_of("0x1F"), "int(31)\n");
    EXPECT_EQ(value_of("0o17"), "int(15)\n");
    EXPECT_EQ(value_of("0b101"), "int(5)\n");
    EXPECT_EQ(value_of("000"), "int(0)\n");
    EXPECT_EQ(value_of("1_000"), "int(1000)\n");
    EXPECT_EQ(value_of("1073741824"), "const(1073741824) line 1\n");
    EXPECT_EQ(value_of("0x7fffffffffffffff"), "const(9223372036854775807) line 1\n");
    EXPECT_EQ(value_of("2.5e3"), "const(2500.0) line 1\n");
    // The lexer lets these through as numbers, and the parser rejects them: a leading zero before
    // other digits, letters run into a number, a prefix or an exponent without digits, and a digit
    // outside the base. Zeros alone, as in 000, are allowed.
    for (const char *bad : {"0123", "1if", "0x", "1e", "09", "0b2"}) {
        SCOPED_TRACE(bad);
        std::string tree = value_of(bad);
        EXPECT_EQ(tree.rfind("SyntaxError", 0), 0u) << tree;
        EXPECT_NE(tree.find("line 1"), std::string::npos) << tree;
    }
}

TEST_F(Parser, ErrorsNameTheirClassAndLine) {
    struct Case {
        const char *src;
        const char *error;
    } cases[] = {
        {"  x = 1\n", "IndentationError: unexpected indent line 1"},
        {"if x:\n    y\n  z\n", "IndentationError: unindent does not match any outer indentation level line 3"},
        {"x = 1\ny = 'abc\n", "SyntaxError: invalid syntax line 2"},
        {"x = (1,\n", "SyntaxError: invalid syntax line 2"},
        {"x = f'{}'\n", "SyntaxError: malformed f-string line 1"},
        {"def f(:\n", "SyntaxError: invalid syntax line 1"},
        {"a b\n", "SyntaxError: invalid syntax line 1"},
        {"x = $\n", "SyntaxError: invalid syntax line 1"},
        {"if x:\npass\n", "SyntaxError: invalid syntax line 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(parse_text(c.src), c.error);
    }
}

TEST_F(Parser, DeepNestingUsesTheHeapNotTheMachineStack) {
    // The parser keeps its rule stack on the heap.
    std::string src = "x = " + std::string(3000, '(') + "1" + std::string(3000, ')') + "\n";
    // Grouping parentheses make no nodes, so 3000 pairs around 1 leave just int(1).
    EXPECT_EQ(parse_text(src), "expr_stmt(5) n=2 line 1\n  id(x)\n  int(1)\n");
    std::string list = "x = " + std::string(2000, '[') + std::string(2000, ']') + "\n";
    EXPECT_EQ(parse_text(list).rfind("expr_stmt", 0), 0u);
}

TEST_F(Parser, EvalInput) {
    EXPECT_EQ(parse_text("1 + x", KT_PARSE_EVAL_INPUT).rfind("eval_input(64) n=2", 0), 0u);
    EXPECT_EQ(parse_text("x = 1", KT_PARSE_EVAL_INPUT), "SyntaxError: invalid syntax line 1");
}

} // namespace
