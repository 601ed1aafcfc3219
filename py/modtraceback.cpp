// The text CPython's traceback module gives an exception: chained exceptions, the frames with
// their source lines, the exception line and its notes. It is made piece by piece, each piece
// one string of format_exception's list, so printing and formatting share it.

#include "py/modtraceback.h"

#include <cstdio>
#include <cstring>

#include "py/bc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objexcept_group.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "py/stream.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Where the pieces go: a print sink (print_exception) or a list (format_exception).
struct pieces_t {
    vstr_t piece;
    kt_print_t out; // prints into piece
    const kt_print_t *print; // null: collected into list
    kt_obj_t list;
    kt_int_t limit; // kept frames: all when has_limit is false
    bool has_limit;
    bool chain;
    // Inside an exception group's report every line gets the group's margin: two spaces per
    // level, then "| " ("+ " on the first line of the outermost group).
    unsigned group_depth;
    char margin;
    bool need_close; // the last sub-exception's frame is still to be closed
};

void put(pieces_t *p, const char *text, size_t len) {
    if (p->print != nullptr) {
        p->print->print_strn(p->print->data, text, len);
    } else {
        kt_obj_list_append(p->list, kt_obj_new_str(text, len));
    }
}

// The piece as it stands, without a margin (the frame lines of a group).
void end_raw_piece(pieces_t *p) {
    if (p->piece.len != 0) {
        put(p, p->piece.buf, p->piece.len);
    }
    vstr_reset(&p->piece);
}

void end_piece(pieces_t *p) {
    if (p->piece.len == 0) {
        return;
    }
    if (p->group_depth == 0) {
        end_raw_piece(p);
        return;
    }
    vstr_t marked;
    vstr_init(&marked, p->piece.len + 16);
    for (size_t start = 0; start < p->piece.len;) {
        size_t end = start;
        while (end < p->piece.len && p->piece.buf[end] != '\n') {
            ++end;
        }
        end += end < p->piece.len; // with its line end
        for (unsigned i = 0; i < 2 * p->group_depth; ++i) {
            vstr_add_byte(&marked, ' ');
        }
        vstr_add_byte(&marked, (uint8_t)p->margin);
        vstr_add_byte(&marked, ' ');
        vstr_add_strn(&marked, p->piece.buf + start, end - start);
        start = end;
    }
    put(p, marked.buf, marked.len);
    vstr_clear(&marked);
    p->margin = '|';
    vstr_reset(&p->piece);
}

// Runs f with the print sink of the current piece; false when it raised (nothing is kept of
// what it printed).
template <typename F> bool print_protected(pieces_t *p, F f) {
    size_t mark = p->piece.len;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        f(&p->out);
        nlr_pop();
        return true;
    }
    p->piece.len = mark;
    return false;
}

// ---- Source lines ------------------------------------------------------------------------------

// Appends line n of a file (without its end); false when the file or the line cannot be read.
bool read_source_line(vstr_t *v, qstr file, size_t line) {
    size_t start = v->len;
    volatile bool found = false; // set between the catch point and a raise
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_reader_t reader;
        kt_reader_new_file(&reader, file);
        size_t at = 1;
        int c;
        while (at <= line && (c = reader.readbyte(reader.data)) != KT_READER_EOF) {
            if (at == line) {
                found = true;
            }
            if (c == '\n') {
                ++at;
            } else if (at == line && c != '\r') {
                vstr_add_byte(v, (uint8_t)c);
            }
        }
        reader.close(reader.data);
        nlr_pop();
    } else {
        v->len = start;
        found = false;
    }
    return found;
}

// Line n of a file stripped as str.strip does (empty when it cannot be read), in text.
// The bounds of text without the white space at either end.
void strip_bounds(const char *text, size_t len, size_t *b, size_t *e) {
    *b = 0;
    *e = len;
    while (*b < *e && unichar_isspace((uint8_t)text[*b])) {
        ++*b;
    }
    while (*e > *b && unichar_isspace((uint8_t)text[*e - 1])) {
        --*e;
    }
}

void read_stripped_line(vstr_t *text, qstr file, size_t line, size_t *b, size_t *e) {
    read_source_line(text, file, line);
    strip_bounds(text->buf, text->len, b, e);
}

// Line n of a file, stripped and indented, or nothing when it is blank or cannot be read.
void add_source_line(pieces_t *p, qstr file, size_t line) {
    vstr_t text;
    vstr_init(&text, 64);
    size_t b, e;
    read_stripped_line(&text, file, line, &b, &e);
    if (b != e) {
        vstr_add_str(&p->piece, "    ");
        vstr_add_strn(&p->piece, text.buf + b, e - b);
        vstr_add_byte(&p->piece, '\n');
    }
    vstr_clear(&text);
}

// ---- Frames ------------------------------------------------------------------------------------

struct frame_t {
    size_t file, line, block;
};

// The frames of the traceback record, outermost first, that the limit keeps. Entries of a
// compile step (no block name) are the SyntaxError's place, shown with its own lines.
// Which of the record's frames (outermost first) a limit keeps: a positive limit the outermost,
// a negative one the innermost.
void kept_frames(bool has_limit, kt_int_t limit, size_t n_words, const size_t *words, size_t *first, size_t *count) {
    size_t n = 0;
    for (size_t i = 0; i < n_words / 3; ++i) {
        n += words[3 * i + 2] != 0;
    }
    *first = 0;
    *count = n;
    if (has_limit) {
        size_t keep = limit >= 0 ? (size_t)limit : (size_t)-(long long)limit;
        keep = keep < n ? keep : n;
        *first = limit >= 0 ? 0 : n - keep;
        *count = keep;
    }
}

void add_record_frames(pieces_t *p, size_t n_words, const size_t *words, const char *header) {
    size_t first, count;
    kept_frames(p->has_limit, p->limit, n_words, words, &first, &count);
    if (count == 0) {
        return;
    }
    vstr_add_str(&p->piece, header);
    end_piece(p);
    frame_t last = {0, 0, 0};
    size_t repeats = 0;
    auto flush_repeats = [&]() {
        if (repeats > 3) {
            kt_printf(&p->out, "  [Previous line repeated %u more time%s]\n", (unsigned)(repeats - 3),
                        repeats - 3 > 1 ? "s" : "");
            end_piece(p);
        }
    };
    size_t k = 0;
    for (size_t i = n_words / 3; i-- > 0;) {
        frame_t f = {words[3 * i], words[3 * i + 1], words[3 * i + 2]};
        if (f.block == 0) {
            continue;
        }
        size_t position = k++;
        if (position < first || position >= first + count) {
            continue;
        }
        if (f.file != last.file || f.line != last.line || f.block != last.block) {
            flush_repeats();
            last = f;
            repeats = 0;
        }
        if (++repeats > 3) {
            continue;
        }
        kt_printf(&p->out, "  File \"%s\", line %u, in %s\n", qstr_str((qstr)f.file), (unsigned)f.line,
                    qstr_str((qstr)f.block));
        add_source_line(p, (qstr)f.file, f.line);
        end_piece(p);
    }
    flush_repeats();
}

void add_frames(pieces_t *p, kt_obj_t exc, const char *header) {
    size_t n_words;
    size_t *words;
    kt_obj_exception_get_traceback(exc, &n_words, &words);
    add_record_frames(p, n_words, words, header);
}

// ---- The exception line ----------------------------------------------------------------------

// The class name, with its module unless that is __main__ or built in.
void add_type_name(pieces_t *p, kt_obj_t exc) {
    const kt_obj_type_t *type = kt_obj_get_type(exc);
    if (kt_obj_is_instance_type(type)) {
        kt_obj_t dest[2];
        kt_load_method_protected(KT_OBJ_FROM_PTR(type), KT_QSTR___module__, dest, true);
        if (dest[0] != KT_OBJ_NULL && dest[1] == KT_OBJ_NULL && kt_obj_is_str(dest[0]) &&
            kt_obj_str_get_qstr(dest[0]) != KT_QSTR___main__ && kt_obj_str_get_qstr(dest[0]) != KT_QSTR_builtins) {
            kt_printf(&p->out, "%s.", kt_obj_str_get_str(dest[0]));
        }
    }
    vstr_add_str(&p->piece, qstr_str(type->name));
}

kt_obj_t attr_or_none(kt_obj_t obj, qstr attr) {
    kt_obj_t dest[2];
    kt_load_method_protected(obj, attr, dest, true);
    return dest[0] == KT_OBJ_NULL || dest[1] != KT_OBJ_NULL ? kt_const_none : dest[0];
}

// The line of a SyntaxError and a caret under its offset (from 1).
void add_text_and_caret(pieces_t *p, const char *t, size_t len, kt_obj_t offset) {
    while (len > 0 && t[len - 1] == '\n') {
        --len;
    }
    size_t spaces = 0;
    while (spaces < len && (t[spaces] == ' ' || t[spaces] == '\n' || t[spaces] == '\f')) {
        ++spaces;
    }
    vstr_add_str(&p->piece, "    ");
    vstr_add_strn(&p->piece, t + spaces, len - spaces);
    vstr_add_byte(&p->piece, '\n');
    end_piece(p);
    if (!kt_obj_is_small_int(offset)) {
        return;
    }
    kt_int_t column = kt_obj_small_int_value(offset) - 1 - (kt_int_t)spaces;
    if (column < 0) {
        return;
    }
    vstr_add_str(&p->piece, "    ");
    for (kt_int_t i = 0; i < column && (size_t)i < len - spaces; ++i) {
        char c = t[spaces + i];
        vstr_add_byte(&p->piece, unichar_isspace((uint8_t)c) ? c : ' ');
    }
    vstr_add_str(&p->piece, "^\n");
    end_piece(p);
}

// The SyntaxError's place: its file and line, the text and a caret under the offset.
void add_syntax_lines(pieces_t *p, kt_obj_t exc, const char **suffix_file) {
    kt_obj_t filename = attr_or_none(exc, KT_QSTR_filename);
    kt_obj_t lineno = attr_or_none(exc, KT_QSTR_lineno);
    kt_obj_t text = attr_or_none(exc, KT_QSTR_text);
    kt_obj_t offset = attr_or_none(exc, KT_QSTR_offset);
    const char *file = kt_obj_is_str(filename) ? kt_obj_str_get_str(filename) : nullptr;
    bool has_line = kt_obj_is_small_int(lineno);
    if (has_line) {
        kt_printf(&p->out, "  File \"%s\", line %d\n", file != nullptr ? file : "<string>",
                    (int)kt_obj_small_int_value(lineno));
        end_piece(p);
    } else {
        *suffix_file = file;
    }
    if (kt_obj_is_str(text)) {
        size_t len;
        const char *t = kt_obj_str_get_data(text, &len);
        add_text_and_caret(p, t, len, offset);
    } else if (text == kt_const_none && file != nullptr && has_line && kt_obj_small_int_value(lineno) > 0) {
        // A file's line is not kept with the error: it is read back to be shown.
        vstr_t line;
        vstr_init(&line, 64);
        if (read_source_line(&line, qstr_from_str(file), (size_t)kt_obj_small_int_value(lineno)) &&
            utf8_check((const uint8_t *)line.buf, line.len)) {
            add_text_and_caret(p, line.buf, line.len, offset);
        }
        vstr_clear(&line);
    }
}

void add_notes(pieces_t *p, kt_obj_t exc) {
    kt_obj_t notes = attr_or_none(exc, KT_QSTR___notes__);
    if (notes == kt_const_none) {
        return;
    }
    if (!kt_obj_is_exact_type(notes, &kt_type_list) && !kt_obj_is_exact_type(notes, &kt_type_tuple)) {
        if (!print_protected(p, [&](const kt_print_t *print) { kt_obj_print_helper(print, notes, PRINT_REPR); })) {
            vstr_add_str(&p->piece, "<__notes__ repr() failed>");
        }
        vstr_add_byte(&p->piece, '\n');
        end_piece(p);
        return;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(notes, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        size_t start = p->piece.len;
        if (!print_protected(p, [&](const kt_print_t *print) { kt_obj_print_helper(print, items[i], PRINT_STR); })) {
            vstr_add_str(&p->piece, "<note str() failed>");
        }
        // Each line of a note is a piece of its own.
        vstr_t note;
        vstr_init(&note, p->piece.len - start + 1);
        vstr_add_strn(&note, p->piece.buf + start, p->piece.len - start);
        p->piece.len = start;
        size_t b = 0;
        for (size_t j = 0; j <= note.len; ++j) {
            if (j == note.len || note.buf[j] == '\n') {
                vstr_add_strn(&p->piece, note.buf + b, j - b);
                vstr_add_byte(&p->piece, '\n');
                end_piece(p);
                b = j + 1;
            }
        }
        vstr_clear(&note);
    }
}

// "ValueError: message", or the name alone when the text is empty.
void add_exception_only(pieces_t *p, kt_obj_t exc) {
    if (!kt_obj_is_exception_instance(exc)) {
        vstr_add_str(&p->piece, kt_obj_get_type_str(exc));
        vstr_add_str(&p->piece, ": ");
        print_protected(p, [&](const kt_print_t *print) { kt_obj_print_helper(print, exc, PRINT_STR); });
        vstr_add_byte(&p->piece, '\n');
        end_piece(p);
        return;
    }
    bool is_syntax = kt_obj_exception_match(exc, &kt_type_SyntaxError);
    const char *suffix_file = nullptr;
    if (is_syntax) {
        add_syntax_lines(p, exc, &suffix_file);
    }
    add_type_name(p, exc);
    size_t mark = p->piece.len;
    vstr_add_str(&p->piece, ": ");
    bool ok = print_protected(p, [&](const kt_print_t *print) {
        if (is_syntax) {
            kt_obj_t msg = attr_or_none(exc, KT_QSTR_msg);
            size_t len = 0;
            if (msg == kt_const_none || (kt_obj_is_str(msg) && (kt_obj_str_get_data(msg, &len), len == 0))) {
                kt_print_str(print, "<no detail available>");
            } else {
                kt_obj_print_helper(print, msg, PRINT_STR);
            }
        } else {
            kt_obj_print_helper(print, exc, PRINT_STR);
        }
    });
    if (!ok) {
        vstr_add_str(&p->piece, "<exception str() failed>");
    } else if (p->piece.len == mark + 2) {
        p->piece.len = mark; // no text: the name alone
    }
    if (suffix_file != nullptr) {
        kt_printf(&p->out, " (%s)", suffix_file);
    }
    vstr_add_byte(&p->piece, '\n');
    end_piece(p);
    add_notes(p, exc);
}

// ---- The whole report --------------------------------------------------------------------------

void add_exception(pieces_t *p, kt_obj_t exc);

#define GROUP_WIDTH_SHOWN (15) // sub-exceptions of a group shown, the rest counted
#define GROUP_DEPTH_SHOWN (10) // groups inside groups shown
// "+-+---------------- 1 ----------------" above each sub-exception.
void add_group_rule(pieces_t *p, bool first, const char *title) {
    for (unsigned i = 0; i < 2 * p->group_depth; ++i) {
        vstr_add_byte(&p->piece, ' ');
    }
    kt_printf(&p->out, "%s---------------- %s ----------------\n", first ? "+-+" : "  +", title);
    end_raw_piece(p);
}

// A group: its frames and line, then each sub-exception inside a frame of its own.
void add_group(pieces_t *p, kt_obj_t exc) {
    if (p->group_depth > GROUP_DEPTH_SHOWN) {
        kt_printf(&p->out, "... (max_group_depth is %d)\n", GROUP_DEPTH_SHOWN);
        end_piece(p);
        return;
    }
    bool outermost = p->group_depth == 0;
    if (outermost) {
        p->group_depth = 1;
        p->margin = '+';
    }
    add_frames(p, exc, "Exception Group Traceback (most recent call last):\n");
    p->margin = '|';
    add_exception_only(p, exc);
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(kt_load_attr(exc, KT_QSTR_exceptions), &n, &items);
    size_t shown = n <= GROUP_WIDTH_SHOWN ? n : GROUP_WIDTH_SHOWN + 1;
    p->need_close = false;
    for (size_t i = 0; i < shown; ++i) {
        bool last = i + 1 == shown;
        p->need_close = p->need_close || last; // a sub-group may close the frame itself
        bool truncated = i >= GROUP_WIDTH_SHOWN;
        char title[12];
        snprintf(title, sizeof(title), "%u", (unsigned)(i + 1));
        add_group_rule(p, i == 0, truncated ? "..." : title);
        p->group_depth += 1;
        if (truncated) {
            size_t more = n - GROUP_WIDTH_SHOWN;
            kt_printf(&p->out, "and %u more exception%s\n", (unsigned)more, more > 1 ? "s" : "");
            end_piece(p);
        } else {
            add_exception(p, items[i]);
        }
        if (last && p->need_close) {
            for (unsigned k = 0; k < 2 * p->group_depth; ++k) {
                vstr_add_byte(&p->piece, ' ');
            }
            vstr_add_str(&p->piece, "+------------------------------------\n");
            end_raw_piece(p);
            p->need_close = false;
        }
        p->group_depth -= 1;
    }
    if (outermost) {
        p->group_depth = 0;
    }
}

void add_exception(pieces_t *p, kt_obj_t exc) {
    if (!kt_obj_is_exception_instance(exc)) {
        add_exception_only(p, exc);
        return;
    }
    kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    // Marked while its history is formatted, so a chain that leads back to it stops there.
    bool was_marked = e->marked;
    e->marked = true;
    if (p->chain) {
        kt_obj_t cause = e->cause != KT_OBJ_NULL ? e->cause : kt_const_none;
        kt_obj_t context = e->context != KT_OBJ_NULL ? e->context : kt_const_none;
        kt_obj_t chained = KT_OBJ_NULL;
        const char *joining = nullptr;
        if (cause != kt_const_none) {
            chained = cause;
            joining = "\nThe above exception was the direct cause of the following exception:\n\n";
        } else if (context != kt_const_none && !e->suppress_context) {
            chained = context;
            joining = "\nDuring handling of the above exception, another exception occurred:\n\n";
        }
        // A history longer than the stack can hold loses its oldest exceptions; the last quarter
        // of the stack is left for formatting the others.
        if (chained != KT_OBJ_NULL && kt_obj_is_exception_instance(chained) &&
            !kt_obj_exception_get_native(chained)->marked && !kt_cstack_is_low(4)) {
            add_exception(p, chained);
            vstr_add_str(&p->piece, joining);
            end_piece(p);
        }
    }
    if (kt_obj_is_exception_group(exc)) {
        add_group(p, exc);
    } else {
        add_frames(p, exc, "Traceback (most recent call last):\n");
        add_exception_only(p, exc);
    }
    e->marked = was_marked;
}

// Makes the report of value inside a catch point and puts the exception back as it was.
void report(pieces_t *p, kt_obj_t value, kt_obj_t tb) {
    kt_obj_exception_t *e = kt_obj_is_exception_instance(value) ? kt_obj_exception_get_native(value) : nullptr;
    kt_obj_traceback_t *saved_tb = e != nullptr ? e->traceback : nullptr;
    if (e != nullptr && tb != KT_OBJ_NULL) {
        if (tb != kt_const_none && !kt_obj_is_exact_type(tb, &kt_type_traceback)) {
            kt_raise_TypeError(KT_ERROR_TEXT("invalid traceback object given as tb"));
        }
        e->traceback = tb == kt_const_none ? const_cast<kt_obj_traceback_t *>(&kt_const_empty_traceback_obj)
                                           : (kt_obj_traceback_t *)KT_OBJ_TO_PTR(tb);
    }
    nlr_buf_t nlr;
    void *raised = nullptr;
    if (nlr_push(&nlr) == 0) {
        add_exception(p, value);
        nlr_pop();
    } else {
        raised = nlr.ret_val;
    }
    if (e != nullptr) {
        e->traceback = saved_tb;
    }
    if (raised != nullptr) {
        nlr_jump(raised);
    }
}

// The exception the arguments name: exc alone, or value (with tb) in the older form.
kt_obj_t value_of(kt_obj_t exc, kt_obj_t value, kt_obj_t tb) {
    if ((value == KT_OBJ_NULL) != (tb == KT_OBJ_NULL)) {
        kt_raise_ValueError(KT_ERROR_TEXT("both or neither of value and tb must be given"));
    }
    return value == KT_OBJ_NULL ? exc : value;
}

void init_pieces(pieces_t *p, kt_obj_t limit, bool chain) {
    vstr_init_print(&p->piece, 64, &p->out);
    p->print = nullptr;
    p->list = KT_OBJ_NULL;
    p->has_limit = limit != kt_const_none;
    p->limit = p->has_limit ? kt_obj_get_int(limit) : 0;
    p->chain = chain;
    p->group_depth = 0;
    p->margin = '|';
    p->need_close = false;
}

// Printing goes to file, a stream, or standard error when it is None.
kt_print_t sink_for(kt_obj_t file) {
    if (file == kt_const_none) {
        return kt_stderr_print;
    }
    kt_get_stream_raise(file, KT_STREAM_OP_WRITE);
    return {KT_OBJ_TO_PTR(file), kt_stream_write_adaptor};
}

} // namespace

kt_obj_t kt_traceback_print_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                      bool chain) {
    kt_print_t print = sink_for(file);
    pieces_t p;
    init_pieces(&p, limit, chain);
    p.print = &print;
    report(&p, value_of(exc, value, tb), value == KT_OBJ_NULL ? KT_OBJ_NULL : tb);
    vstr_clear(&p.piece);
    return kt_const_none;
}

kt_obj_t kt_traceback_format_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, bool chain) {
    pieces_t p;
    init_pieces(&p, limit, chain);
    p.list = kt_obj_new_list(0, nullptr);
    report(&p, value_of(exc, value, tb), value == KT_OBJ_NULL ? KT_OBJ_NULL : tb);
    vstr_clear(&p.piece);
    return p.list;
}

namespace {

const kt_obj_traceback_t *traceback_record(kt_obj_t tb) {
    if (tb != kt_const_none && !kt_obj_is_exact_type(tb, &kt_type_traceback)) {
        kt_raise_TypeError(KT_ERROR_TEXT("invalid traceback object given as tb"));
    }
    return tb == kt_const_none ? &kt_const_empty_traceback_obj : (const kt_obj_traceback_t *)KT_OBJ_TO_PTR(tb);
}

constinit const qstr frame_summary_fields[] = {KT_QSTR_filename, KT_QSTR_lineno, KT_QSTR_name, KT_QSTR_line};

kt_obj_t frame_summary(qstr file, size_t line, qstr name) {
    vstr_t text;
    vstr_init(&text, 64);
    size_t b, e;
    read_stripped_line(&text, file, line, &b, &e);
    kt_obj_t items[4] = {kt_obj_new_str_from_cstr(qstr_str(file)), kt_obj_new_int_from_uint((kt_uint_t)line),
                         kt_obj_new_qstr(name), kt_obj_new_str(text.buf + b, e - b)};
    vstr_clear(&text);
    return kt_obj_new_attrtuple(frame_summary_fields, 4, items);
}

// The records of the frames of words (laid out as a traceback's) that the limit keeps.
kt_obj_t extract_frames(size_t n_words, const size_t *words, kt_obj_t limit) {
    size_t first, count;
    kept_frames(limit != kt_const_none, limit != kt_const_none ? kt_obj_get_int(limit) : 0, n_words, words, &first,
                &count);
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    size_t k = 0;
    for (size_t i = n_words / 3; i-- > 0;) {
        const size_t *w = words + 3 * i;
        if (w[2] == 0) {
            continue;
        }
        size_t position = k++;
        if (position >= first && position < first + count) {
            kt_obj_list_append(list, frame_summary((qstr)w[0], w[1], (qstr)w[2]));
        }
    }
    return list;
}

// The running frames laid out as a traceback record: the innermost first.
size_t *stack_words(size_t *n_words) {
    size_t n = 0;
    for (kt_code_state_t *cs = KT_STATE_THREAD(running_code_state); cs != nullptr; cs = cs->prev_running) {
        ++n;
    }
    size_t *words = m_new(size_t, m_size_mul(n, 3));
    size_t i = 0;
    for (kt_code_state_t *cs = KT_STATE_THREAD(running_code_state); cs != nullptr; cs = cs->prev_running, i += 3) {
        qstr file, block;
        kt_bc_get_place(cs, &file, &words[i + 1], &block);
        words[i] = file;
        words[i + 2] = block;
    }
    *n_words = 3 * n;
    return words;
}

// The frames of words as format_tb lists them, or printed to file.
kt_obj_t format_frames(size_t n_words, const size_t *words, kt_obj_t limit, kt_obj_t file, bool to_file) {
    kt_print_t print = sink_for(file);
    pieces_t p;
    init_pieces(&p, limit, false);
    if (to_file) {
        p.print = &print;
    } else {
        p.list = kt_obj_new_list(0, nullptr);
    }
    add_record_frames(&p, n_words, words, "");
    vstr_clear(&p.piece);
    return to_file ? kt_const_none : p.list;
}

// A stack's limit counts from the innermost frame, a traceback's from the outermost.
kt_obj_t stack_limit(kt_obj_t f, kt_obj_t limit) {
    if (f != kt_const_none) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("only the running stack (f=None)"));
    }
    return limit == kt_const_none ? limit : kt_obj_new_int(-kt_obj_get_int(limit));
}

} // namespace

kt_obj_t kt_traceback_extract_tb(kt_obj_t tb, kt_obj_t limit) {
    const kt_obj_traceback_t *record = traceback_record(tb);
    return extract_frames(record->len, record->data, limit);
}

kt_obj_t kt_traceback_extract_stack(kt_obj_t f, kt_obj_t limit) {
    limit = stack_limit(f, limit);
    size_t n_words;
    size_t *words = stack_words(&n_words);
    return extract_frames(n_words, words, limit);
}

kt_obj_t kt_traceback_format_stack(kt_obj_t f, kt_obj_t limit, kt_obj_t file, bool to_file) {
    limit = stack_limit(f, limit);
    size_t n_words;
    size_t *words = stack_words(&n_words);
    return format_frames(n_words, words, limit, file, to_file);
}

kt_obj_t kt_traceback_format_list(kt_obj_t summaries) {
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(summaries, &n, &items);
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    vstr_t piece;
    kt_print_t out;
    vstr_init_print(&piece, 64, &out);
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t field[4];
        for (kt_int_t k = 0; k < 4; ++k) {
            field[k] = kt_obj_subscr(items[i], kt_obj_new_small_int(k), KT_OBJ_SENTINEL);
        }
        kt_printf(&out, "  File \"%s\", line %d, in %s\n", kt_obj_str_get_str(field[0]), (int)kt_obj_get_int(field[1]),
                  kt_obj_str_get_str(field[2]));
        size_t len = 0, b, e;
        const char *line = field[3] == kt_const_none ? "" : kt_obj_str_get_data(field[3], &len);
        strip_bounds(line, len, &b, &e);
        if (b != e) {
            vstr_add_str(&piece, "    ");
            vstr_add_strn(&piece, line + b, e - b);
            vstr_add_byte(&piece, '\n');
        }
        kt_obj_list_append(list, kt_obj_new_str(piece.buf, piece.len));
        vstr_reset(&piece);
    }
    vstr_clear(&piece);
    return list;
}

kt_obj_t kt_traceback_format_tb(kt_obj_t tb, kt_obj_t limit, kt_obj_t file, bool to_file) {
    const kt_obj_traceback_t *record = traceback_record(tb);
    return format_frames(record->len, record->data, limit, file, to_file);
}

kt_obj_t kt_traceback_format_exception_only(kt_obj_t exc, kt_obj_t value) {
    pieces_t p;
    init_pieces(&p, kt_const_none, false);
    p.list = kt_obj_new_list(0, nullptr);
    add_exception_only(&p, value == KT_OBJ_NULL ? exc : value);
    vstr_clear(&p.piece);
    return p.list;
}

void kt_traceback_print_uncaught(const kt_print_t *print, kt_obj_t exc) {
    // The memory kept for reporting an exception goes to this report, which may otherwise find
    // the heap full; it is taken again afterwards for the next one (a prompt goes on running).
    while (kt_exception_reserve_release()) {
    }
    // Even the report's first buffer may not fit, so it is made under the same protection.
    pieces_t p;
    vstr_init_fixed_buf(&p.piece, 0, nullptr);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        init_pieces(&p, kt_const_none, true);
        p.print = print;
        report(&p, exc, KT_OBJ_NULL);
        nlr_pop();
    } else {
        // Formatting failed (a full heap, a __str__ that raises): the class still tells what ended
        // the program.
        kt_printf(print, "%q\n", (qstr)kt_obj_get_type(exc)->name);
    }
    vstr_clear(&p.piece);
    kt_exception_reserve_take();
}
