// The line editor. The screen shows the prompt and the line from orig_line_len on; every edit
// moves the terminal's cursor by characters (UTF-8 aware) and redraws only what changed.

#include "shared/readline/readline.h"

#include <cstdio>
#include <cstring>

#include "py/misc.h"
#include "py/print.h"
#include "py/state.h"
#include "shared/runtime/interrupt_char.h"
#include "shared/runtime/repl.h"
#include "supervisor/shared/serial.h"

namespace {

// Edits one line of input byte by byte and keeps the terminal in step with it. readline_init()
// prints the prompt and sets up the shared state in rl, so it must run before
// readline_process_char(). That function passes each byte to plain_char() or, inside an escape
// sequence, to escape_char(). Their handlers change the line at once but mostly describe the
// screen change in a screen_edit_t, which apply() carries out afterwards. A result of 0 means
// Enter, a positive one is the control code that ended the line, and -1 asks for more input.
enum : int {
    ESEQ_NONE = 0,
    ESEQ_ESC = 1,
    ESEQ_ESC_BRACKET = 2,
    ESEQ_ESC_BRACKET_DIGIT = 3,
    ESEQ_ESC_O = 4,
};

constexpr uint8_t AUTO_INDENT_ENABLED = 0x01;
// Set when auto_indent() has added spaces, so that a Tab or space arriving next can be taken as
// pasted indentation.
constexpr uint8_t AUTO_INDENT_JUST_ADDED = 0x02;
constexpr int CHAR_CTRL_L = 12;
constexpr int CHAR_ESC = 27;

struct readline_t {
    vstr_t *line;
    // Length of the text present before this call, such as earlier lines of a block. The cursor
    // stays at or after it and edits leave it alone.
    size_t orig_line_len;
    int escape_seq;
    // Index of the history entry shown, 0 being the newest, or -1 for none.
    int hist_cur;
    // A byte offset into the buffer, not a screen column; chars_in() converts between the two.
    size_t cursor_pos;
    uint8_t utf8_cont_chars;
    bool utf8_in_progress; // a character's lead byte is at the cursor, its rest still coming
    char escape_seq_buf[1];
    // The byte that ended the last line, or 0. readline_init() leaves it alone so that a pair
    // split between two lines is still recognised.
    char last_nl;
    uint8_t auto_indent_state;
    const char *prompt;
};

readline_t rl;

// What an edit does to the screen: the cursor steps back some characters, then either the
// line is redrawn from the cursor (which then advances some bytes) or the cursor just
// advances over some bytes.
struct screen_edit_t {
    // Handlers that step back move rl.cursor_pos themselves; forward steps are left to apply(),
    // which moves it while writing. Doing both in a handler would count the move twice.
    size_t step_back_chars;
    bool redraw_from_cursor;
    size_t step_forward_bytes;
};

const char **history() { return KT_STATE_VM(readline_hist); }

bool is_continuation_byte(uint8_t b) { return (b & 0xc0) == 0x80; }

// Continuation bytes that follow a lead byte.
uint8_t utf8_continuations(uint8_t lead) {
    // ASCII, stray continuation bytes and values from 0xf8 up give 0 and are handled as complete
    // characters. 0xe2 gives 2, as in the three bytes e2 82 ac.
    if (lead >= 0xc0 && lead <= 0xdf) {
        return 1;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        return 2;
    }
    if (lead >= 0xf0 && lead <= 0xf7) {
        return 3;
    }
    return 0;
}

// Counts the bytes that begin a character: 61 c3 a9 is three bytes but two characters, so two
// cursor steps.
size_t chars_in(size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to; i++) {
        n += !is_continuation_byte((uint8_t)rl.line->buf[i]);
    }
    return n;
}

size_t line_len() { return rl.line->len; }
char *buf() { return rl.line->buf; }
bool line_is_empty() { return line_len() <= rl.orig_line_len; }

// pos must be greater than orig_line_len; the scan stops there even if the bytes are malformed.
size_t char_bytes_before(size_t pos) {
    size_t start = pos - 1;
    while (start > rl.orig_line_len && is_continuation_byte((uint8_t)buf()[start])) {
        start--;
    }
    return pos - start;
}

// pos must lie before the end of the line.
size_t char_bytes_at(size_t pos) {
    size_t end = pos + 1;
    while (end < line_len() && is_continuation_byte((uint8_t)buf()[end])) {
        end++;
    }
    return end - pos;
}

void write(const char *text, size_t length) {
    if (length != 0) {
        kt_hal_stdout_tx_strn(text, length);
    }
}

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool all_spaces(size_t from, size_t to) {
    for (size_t i = from; i < to; i++) {
        if (buf()[i] != ' ') {
            return false;
        }
    }
    return true;
}

void insert(size_t pos, const char *text, size_t length) {
    // Making room can move the buffer, so pointers taken from buf() earlier must not be used after
    // this.
    memcpy(vstr_ins_blank_bytes(rl.line, pos, length), text, length);
}

void apply(const screen_edit_t &edit, size_t chars_before) {
    kt_hal_move_cursor_back((unsigned)edit.step_back_chars);
    if (edit.redraw_from_cursor) {
        // A shorter line would leave old characters standing at its end, so the screen is cleared
        // from the cursor first. Deleting from "abc" compares 2 with 3 and clears.
        if (chars_in(rl.orig_line_len, line_len()) < chars_before) {
            write("\x1b[K", 3);
        }
        write(buf() + rl.cursor_pos, line_len() - rl.cursor_pos);
        rl.cursor_pos += edit.step_forward_bytes;
        // The redraw left the terminal's cursor at the end of the line; this returns it to
        // cursor_pos.
        kt_hal_move_cursor_back((unsigned)chars_in(rl.cursor_pos, line_len()));
    } else if (edit.step_forward_bytes != 0) {
        // Moves right by printing the characters again, which steps over multi-byte ones
        // correctly.
        write(buf() + rl.cursor_pos, edit.step_forward_bytes);
        rl.cursor_pos += edit.step_forward_bytes;
    }
}

void go_home(screen_edit_t *edit) {
    edit->step_back_chars = chars_in(rl.orig_line_len, rl.cursor_pos);
    rl.cursor_pos = rl.orig_line_len;
}

void go_end(screen_edit_t *edit) { edit->step_forward_bytes = line_len() - rl.cursor_pos; }

void go_left(screen_edit_t *edit) {
    if (rl.cursor_pos > rl.orig_line_len) {
        rl.cursor_pos -= char_bytes_before(rl.cursor_pos);
        edit->step_back_chars = 1;
    }
}

void go_right(screen_edit_t *edit) {
    if (rl.cursor_pos < line_len()) {
        edit->step_forward_bytes = char_bytes_at(rl.cursor_pos);
    }
}

void delete_at_cursor(screen_edit_t *edit) {
    if (rl.cursor_pos < line_len()) {
        vstr_cut_out_bytes(rl.line, rl.cursor_pos, char_bytes_at(rl.cursor_pos));
        edit->redraw_from_cursor = true;
    }
}

void backspace(screen_edit_t *edit) {
    if (rl.cursor_pos <= rl.orig_line_len) {
        return;
    }
    size_t n;
    // Indentation goes away one level at a time.
    if (rl.cursor_pos - rl.orig_line_len >= 4 && all_spaces(rl.orig_line_len, rl.cursor_pos)) {
        // Six leading spaces become two; with fewer than four left, each further key removes one.
        n = 4;
        edit->step_back_chars = 4;
    } else {
        n = char_bytes_before(rl.cursor_pos);
        edit->step_back_chars = 1;
    }
    rl.cursor_pos -= n;
    vstr_cut_out_bytes(rl.line, rl.cursor_pos, n);
    edit->redraw_from_cursor = true;
}

void show_history_entry(screen_edit_t *edit, const char *text) {
    // Measures the old text, so it has to run before that text is overwritten.
    go_home(edit);
    rl.line->len = rl.orig_line_len;
    vstr_add_str(rl.line, text);
    edit->redraw_from_cursor = true;
    edit->step_forward_bytes = strlen(text);
}

void history_up(screen_edit_t *edit) {
    int next = rl.hist_cur + 1;
    // Ends at the last slot or the first empty one. What was typed before is replaced and not
    // saved.
    if (next < READLINE_HIST_SIZE && history()[next] != nullptr) {
        rl.hist_cur = next;
        show_history_entry(edit, history()[next]);
    }
}

void history_down(screen_edit_t *edit) {
    // Going down from entry 0 reaches -1 and shows an empty line; further presses do nothing.
    if (rl.hist_cur >= 0) {
        rl.hist_cur--;
        show_history_entry(edit, rl.hist_cur >= 0 ? history()[rl.hist_cur] : "");
    }
}

void insert_text(screen_edit_t *edit, const char *text, size_t length) {
    insert(rl.cursor_pos, text, length);
    edit->redraw_from_cursor = true;
    edit->step_forward_bytes = length;
}

void tab(screen_edit_t *edit) {
    if (rl.auto_indent_state & AUTO_INDENT_JUST_ADDED) {
        rl.auto_indent_state = 0; // pasted text brings its own indentation
        return;
    }
    // At the start of a continuation line the byte before the cursor is the previous line's
    // newline, so Tab indents there. Directly after a word it completes instead.
    if (line_len() > 0 && rl.cursor_pos > 0 && is_white_space(buf()[rl.cursor_pos - 1])) {
        insert_text(edit, "    ", 4);
        return;
    }
    const char *completion;
    // Only the part of this line before the cursor is completed. A positive result is the number
    // of bytes to insert, 0 changes nothing, and a negative one has the prompt and line written
    // again.
    int n = kt_repl_autocomplete(buf() + rl.orig_line_len, rl.cursor_pos - rl.orig_line_len, &kt_plat_print,
                                 &completion);
    if (n > 0) {
        insert_text(edit, completion, (size_t)n);
    } else if (n < 0) {
        kt_hal_stdout_tx_str(rl.prompt);
        write(buf() + rl.orig_line_len, line_len() - rl.orig_line_len);
        kt_hal_move_cursor_back((unsigned)chars_in(rl.cursor_pos, line_len()));
    }
}

void printable(screen_edit_t *edit, uint8_t c) {
    if (rl.utf8_in_progress && is_continuation_byte(c)) {
        // The cursor stays on the lead byte until the character is complete. For c3 a9, c3 goes in
        // at the cursor and a9 right behind it; one continuation is all c3 needs, so the pair is
        // drawn and the cursor advances two bytes.
        insert(rl.cursor_pos + 1 + rl.utf8_cont_chars, (const char *)&c, 1);
        rl.utf8_cont_chars++;
        if (rl.utf8_cont_chars < utf8_continuations((uint8_t)buf()[rl.cursor_pos])) {
            return;
        }
    } else {
        if (rl.utf8_in_progress) {
            // A character cut short: show what came of it and go on after it.
            rl.cursor_pos += 1 + rl.utf8_cont_chars;
        }
        insert(rl.cursor_pos, (const char *)&c, 1);
        rl.utf8_cont_chars = 0;
        rl.utf8_in_progress = utf8_continuations(c) != 0;
        if (rl.utf8_in_progress) {
            // Nothing is drawn yet, so the terminal is not sent half a character.
            return;
        }
    }
    edit->redraw_from_cursor = true;
    edit->step_forward_bytes = 1 + rl.utf8_cont_chars;
    rl.utf8_cont_chars = 0;
    rl.utf8_in_progress = false;
}

// Enter: a CR LF or LF CR pair counts once, also when its second byte starts the next line.
int line_end(int c) {
    // With "\r\n" the first byte ends the line and the second is dropped here; clearing last_nl
    // lets the next "\r" count again. "\r\r" is two line ends.
    if (rl.last_nl != 0 && rl.last_nl != c) {
        rl.last_nl = 0;
        return -1;
    }
    rl.last_nl = (char)c;
    write("\r\n", 2);
    // readline_push_history() measures the line with strlen() and needs the terminator.
    vstr_null_terminated_str(rl.line);
    readline_push_history(buf() + rl.orig_line_len);
    return 0;
}

void clear_screen(screen_edit_t *edit) {
    write("\x1b[;H\x1b[2J", 8);
    kt_hal_stdout_tx_str(rl.prompt);
    // Writes up to the cursor only; apply() adds the remainder and steps back over it.
    write(buf() + rl.orig_line_len, rl.cursor_pos - rl.orig_line_len);
    edit->redraw_from_cursor = true;
}

// Returns -1 to go on, or the code that ends the line.
int plain_char(screen_edit_t *edit, int c) {
    if (c == '\r' || c == '\n') {
        return line_end(c);
    }
    rl.last_nl = 0;
    // On an empty line these five codes go to the caller. With text present, Ctrl-A and Ctrl-E
    // move the cursor, Ctrl-C still ends the line, and Ctrl-B and Ctrl-D have no effect.
    if (c >= CHAR_CTRL_A && c <= CHAR_CTRL_E && line_is_empty()) {
        return c;
    }
    switch (c) {
        case CHAR_CTRL_A:
            go_home(edit);
            break;
        case CHAR_CTRL_C:
            return CHAR_CTRL_C;
        case CHAR_CTRL_E:
            go_end(edit);
            break;
        case CHAR_CTRL_L:
            clear_screen(edit);
            break;
        case CHAR_ESC:
            rl.escape_seq = ESEQ_ESC;
            break;
        case 8:
        case 127:
            backspace(edit);
            break;
        case '\t':
            tab(edit);
            break;
        default:
            if (c == ' ' && (rl.auto_indent_state & AUTO_INDENT_JUST_ADDED)) {
                // The first pasted space meets the automatic indentation: keep one space of it.
                rl.cursor_pos -= 3;
                // With four automatic spaces and four pasted ones, the first leaves one and the
                // other three bring it back to four. Clearing the state below also stops automatic
                // indentation until a new, empty line begins.
                vstr_cut_out_bytes(rl.line, rl.cursor_pos, 3);
                edit->step_back_chars = 3;
                edit->redraw_from_cursor = true;
                rl.auto_indent_state = 0;
            } else if (c >= 0x20) {
                printable(edit, (uint8_t)c);
            }
            break;
    }
    return -1;
}

void escape_char(screen_edit_t *edit, int c) {
    int state = rl.escape_seq;
    // Reset in advance, so a finished or unknown sequence falls back to plain input; branches that
    // expect more set it again.
    rl.escape_seq = ESEQ_NONE;
    if (state == ESEQ_ESC) {
        rl.escape_seq = c == '[' ? ESEQ_ESC_BRACKET : c == 'O' ? ESEQ_ESC_O : ESEQ_NONE;
    } else if (state == ESEQ_ESC_BRACKET) {
        if (c >= '0' && c <= '9') {
            // Kept until the closing "~" arrives: ESC [ 3 ~ passes through three states and then
            // deletes at the cursor.
            rl.escape_seq_buf[0] = (char)c;
            rl.escape_seq = ESEQ_ESC_BRACKET_DIGIT;
        } else if (c == 'A') {
            history_up(edit);
        } else if (c == 'B') {
            history_down(edit);
        } else if (c == 'C') {
            go_right(edit);
        } else if (c == 'D') {
            go_left(edit);
        } else if (c == 'F') {
            go_end(edit);
        } else if (c == 'H') {
            go_home(edit);
        }
    } else if (state == ESEQ_ESC_BRACKET_DIGIT) {
        if (c == '~') {
            char digit = rl.escape_seq_buf[0];
            if (digit == '1' || digit == '7') {
                go_home(edit);
            } else if (digit == '3') {
                delete_at_cursor(edit);
            } else if (digit == '4' || digit == '8') {
                go_end(edit);
            }
        }
    } else if (state == ESEQ_ESC_O) {
        if (c == 'F') {
            go_end(edit);
        } else if (c == 'H') {
            go_home(edit);
        }
    }
}

// At the start of a line: the previous line's indentation, one level deeper after a colon;
// nothing once two lines in a row were blank (that ends the block).
void auto_indent() {
    if (!(rl.auto_indent_state & AUTO_INDENT_ENABLED) || line_len() < 2 || buf()[line_len() - 1] != '\n') {
        return;
    }
    size_t end = line_len() - 1;
    size_t start = end;
    while (start > 0 && buf()[start - 1] != '\n') {
        start--;
    }
    // The first line of a block has no line before it to compare with, so it skips this check.
    if (start > 0 && all_spaces(start, end)) {
        size_t before_end = start - 1;
        size_t before_start = before_end;
        while (before_start > 0 && buf()[before_start - 1] != '\n') {
            before_start--;
        }
        if (all_spaces(before_start, before_end)) {
            return;
        }
    }
    size_t spaces = 0;
    while (start + spaces < end && buf()[start + spaces] == ' ') {
        spaces++;
    }
    // Counts full groups of four. A line with four spaces that ends in a colon gives 4 / 4 + 1 = 2
    // levels, so eight spaces; six spaces without a colon give one level.
    size_t levels = spaces / 4 + (end > start && buf()[end - 1] == ':' ? 1 : 0);
    for (size_t i = 0; i < levels; i++) {
        vstr_add_strn(rl.line, "    ", 4);
        write("    ", 4);
        // orig_line_len was fixed earlier, so the added spaces belong to the editable part and
        // Backspace can remove them.
        rl.cursor_pos += 4;
        rl.auto_indent_state |= AUTO_INDENT_JUST_ADDED;
    }
}

} // namespace

void kt_hal_move_cursor_back(unsigned int n) {
    if (n == 0) {
        return;
    }
    // The escape sequence takes at least four bytes, so up to four backspaces are no longer than
    // it.
    if (n <= 4) {
        write("\b\b\b\b", n);
        return;
    }
    // Room for the longest case: ESC, "[", ten digits of a 32-bit count, "D" and the terminator
    // make 14 bytes.
    char sequence[16];
    int length = snprintf(sequence, sizeof sequence, "\x1b[%uD", n);
    write(sequence, (size_t)length);
}

void readline_init0(void) { memset(KT_STATE_VM(readline_hist), 0, sizeof(KT_STATE_VM(readline_hist))); }

void readline_push_history(const char *line) {
    size_t length = strlen(line);
    // Only a repeat of the newest entry is skipped; the same line further back is stored again.
    if (length == 0 || (history()[0] != nullptr && strcmp(history()[0], line) == 0)) {
        return;
    }
    char *copy = m_new_maybe(char, length + 1);
    // Without memory the line is simply not remembered, and the entries already there stay as they
    // are.
    if (copy == nullptr) {
        return;
    }
    memcpy(copy, line, length + 1);
    // Runs from the oldest slot towards the newest so that each entry is moved before its slot is
    // overwritten; the oldest one drops out.
    for (int i = READLINE_HIST_SIZE - 1; i > 0; i--) {
        history()[i] = history()[i - 1];
    }
    history()[0] = copy;
}

void readline_init(vstr_t *line, const char *prompt) {
    rl.line = line;
    rl.orig_line_len = line->len;
    rl.escape_seq = ESEQ_NONE;
    rl.escape_seq_buf[0] = 0;
    rl.hist_cur = -1;
    rl.cursor_pos = rl.orig_line_len;
    rl.utf8_cont_chars = 0;
    rl.utf8_in_progress = false;
    rl.prompt = prompt;
    kt_hal_stdout_tx_str(prompt);
    // A paste may have switched automatic indentation off. An empty line turns it on again, while
    // a continuation line keeps the current setting.
    if (line->len == 0) {
        rl.auto_indent_state = AUTO_INDENT_ENABLED;
    }
    rl.auto_indent_state &= (uint8_t)~AUTO_INDENT_JUST_ADDED;
    // Comes last because it writes after the prompt and moves the cursor position set above.
    auto_indent();
}

namespace {

// A character cut short by anything but its next byte is shown as far as it came, and the
// cursor goes past it: every other edit works on whole characters at the cursor.
void finish_partial_char(int c) {
    if (!rl.utf8_in_progress || (rl.escape_seq == ESEQ_NONE && is_continuation_byte((uint8_t)c))) {
        return;
    }
    screen_edit_t edit = {0, true, (size_t)1 + rl.utf8_cont_chars};
    rl.utf8_in_progress = false;
    rl.utf8_cont_chars = 0;
    apply(edit, chars_in(rl.orig_line_len, line_len()));
}

} // namespace

int readline_process_char(int c) {
    finish_partial_char(c);
    size_t chars_before = chars_in(rl.orig_line_len, line_len());
    screen_edit_t edit = {0, false, 0};
    uint8_t indent_before = rl.auto_indent_state;
    int code = -1;
    if (rl.escape_seq == ESEQ_NONE) {
        code = plain_char(&edit, c);
    } else {
        escape_char(&edit, c);
    }
    if (code >= 0) {
        return code;
    }
    // Only the key right after the automatic indentation sees it as just added.
    if (rl.auto_indent_state == indent_before) {
        rl.auto_indent_state &= (uint8_t)~AUTO_INDENT_JUST_ADDED;
    }
    apply(edit, chars_before);
    return -1;
}

int readline(vstr_t *line, const char *prompt) {
    readline_init(line, prompt);
    for (;;) {
        int code = readline_process_char(kt_hal_stdin_rx_chr());
        if (code >= 0) {
            return code;
        }
    }
}
