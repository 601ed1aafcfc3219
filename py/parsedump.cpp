// Parse trees as text.
#include "py/parsedump.h"

#include "py/misc.h"

// Writes a parse tree as indented text, each parent before its children and siblings in their
// stored order. Pending nodes wait on a heap-allocated stack; a popped node is indented by its
// depth and printed according to its tag bits, and a struct node pushes its children one level
// deeper. String leaves pass through the escaper, so a newline in the data cannot break the line
// layout.
void kt_print_escaped(const kt_print_t *print, const char *data, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        // Unsigned, so that a byte such as 0xe9 compares as 233 and prints as \xe9 instead of
        // sign-extending.
        uint8_t c = (uint8_t)data[i];
        if (c == '\\') {
            kt_print_str(print, "\\\\");
        } else if (c >= 0x20 && c < 0x7f) {
            print->print_strn(print->data, (const char *)&c, 1);
        } else {
            kt_printf(print, "\\x%02x", c);
        }
    }
}

static void indent(const kt_print_t *print, size_t depth) {
    for (size_t i = 0; i < depth; ++i) {
        kt_print_str(print, "  ");
    }
}

// Walks the tree with an explicit stack of (node, depth): deep trees must not exhaust the
// machine stack.
void kt_parse_node_print(const kt_print_t *print, kt_parse_node_t root) {
    struct entry_t {
        kt_parse_node_t pn;
        size_t depth;
    };
    size_t alloc = 64, top = 0;
    entry_t *stack = m_new(entry_t, alloc);
    stack[top++] = {root, 0};
    while (top > 0) {
        // Copied out, because the pushes below reuse this slot and may move the whole stack.
        entry_t e = stack[--top];
        indent(print, e.depth);
        kt_parse_node_t pn = e.pn;
        if (KT_PARSE_NODE_IS_NULL(pn)) {
            // An absent optional part still gets its line, so child positions stay visible.
            kt_print_str(print, "NULL\n");
        } else if (KT_PARSE_NODE_IS_SMALL_INT(pn)) {
            // Tested before the general leaf case, which would also accept small integers.
            kt_printf(print, "int(%d)\n", (int)KT_PARSE_NODE_SMALL_INT_VALUE(pn));
        } else if (KT_PARSE_NODE_IS_LEAF(pn)) {
            uintptr_t arg = KT_PARSE_NODE_LEAF_ARG(pn);
            switch (KT_PARSE_NODE_LEAF_KIND(pn)) {
                case KT_PARSE_NODE_ID:
                    kt_printf(print, "id(%q)\n", (qstr)arg);
                    break;
                case KT_PARSE_NODE_STRING: {
                    size_t len;
                    const char *data = qstr_data((qstr)arg, &len);
                    kt_print_str(print, "str(");
                    kt_print_escaped(print, data, len);
                    kt_print_str(print, ")\n");
                    break;
                }
                default:
                    kt_printf(print, "tok(%u)\n", (unsigned)arg);
                    break;
            }
        } else {
            kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(pn);
            unsigned kind = KT_PARSE_NODE_STRUCT_KIND(pns);
            size_t n = KT_PARSE_NODE_STRUCT_NUM_NODES(pns);
            // The child here is an object word, not a parse node, so it is printed as an object
            // and must not be pushed.
            if (kind == KT_RULE_const_object) {
                kt_print_str(print, "const(");
                kt_obj_print_helper(print, (kt_obj_t)pns->nodes[0], PRINT_REPR);
                kt_printf(print, ") line %u\n", (unsigned)pns->source_line);
                continue;
            }
            kt_printf(print, "%s(%u) n=%u line %u\n", kt_parse_rule_name(kind), kind, (unsigned)n,
                      (unsigned)pns->source_line);
            // With 10 entries waiting and 60 children, 70 exceeds 64 and the stack grows to 134.
            if (top + n > alloc) {
                stack = m_renew(entry_t, stack, alloc, top + n + 64);
                alloc = top + n + 64;
            }
            // Pushed last to first, so that child 0 is popped and printed first.
            for (size_t i = n; i-- > 0;) {
                stack[top++] = {pns->nodes[i], e.depth + 1};
            }
        }
    }
    m_free(stack);
}
