// Whether the prompt must ask for another line before the statement can run.

#include <cstring>

#include "shared/runtime/repl.h"

namespace {

// One pass over the typed text tracks the open quote and the bracket depth, and what is still open
// at the end decides whether another line is needed. If nothing is open, a trailing backslash asks
// for more, and so does a compound statement until the text ends in a newline. Bytes from 0x80 up
// count as identifier characters, so a keyword followed by a UTF-8 letter is not taken for the
// keyword.
bool is_identifier_char(char c) {
    unsigned char u = (unsigned char)c;
    return u >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool starts_compound_statement(const char *input) {
    if (input[0] == '@') {
        return true;
    }
    static constinit const char *const keywords[] = {"if", "while", "for", "try", "with", "def", "class", "async"};
    for (const char *word : keywords) {
        size_t n = strlen(word);
        // The character after the word must end it, so "format" is not taken for "for".
        if (strncmp(input, word, n) == 0 && !is_identifier_char(input[n])) {
            return true;
        }
    }
    return false;
}

enum quote_t { NOT_QUOTED, IN_SINGLE, IN_DOUBLE, IN_TRIPLE_SINGLE, IN_TRIPLE_DOUBLE };

} // namespace

bool kt_repl_continue_with_input(const char *input) {
    if (input[0] == 0) {
        return false;
    }
    quote_t quote = NOT_QUOTED;
    int nesting = 0;
    for (const char *p = input; *p != 0; p++) {
        char c = *p;
        if (c == '\'' || c == '"') {
            // The tests stop at the NUL, so p[2] is not read past the end. An empty '' is no
            // triple: it opens and closes as two single quotes.
            bool triple = p[1] == c && p[2] == c;
            quote_t single = c == '\'' ? IN_SINGLE : IN_DOUBLE;
            quote_t tripled = c == '\'' ? IN_TRIPLE_SINGLE : IN_TRIPLE_DOUBLE;
            if (quote == NOT_QUOTED) {
                quote = triple ? tripled : single;
                p += triple ? 2 : 0;
            } else if (quote == single) {
                quote = NOT_QUOTED;
            } else if (quote == tripled && triple) {
                quote = NOT_QUOTED;
                p += 2;
            }
        } else if (quote != NOT_QUOTED) {
            if (c == '\\' && (p[1] == '\'' || p[1] == '"' || p[1] == '\\')) {
                p++;
            }
        } else if (c == '(' || c == '[' || c == '{') {
            nesting++;
        } else if (c == ')' || c == ']' || c == '}') {
            nesting--;
        }
    }
    if (quote == IN_TRIPLE_SINGLE || quote == IN_TRIPLE_DOUBLE) {
        return true;
    }
    // An unclosed one-line string does not ask for more by itself, since another line could not
    // close it.
    if (quote == NOT_QUOTED && nesting > 0) {
        return true;
    }
    size_t length = strlen(input);
    if (input[length - 1] == '\\') {
        return true;
    }
    return starts_compound_statement(input) && input[length - 1] != '\n';
}
