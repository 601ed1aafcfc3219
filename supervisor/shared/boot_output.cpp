// The start-up output capture: bounded, ending with a notice when it had to cut.

#include "supervisor/shared/boot_output.h"

#include <cstring>

#include "py/compressed.h"

namespace {

vstr_t *capture = nullptr;

} // namespace

void boot_output_start(vstr_t *buffer) { capture = buffer; }
void boot_output_stop(void) { capture = nullptr; }
bool boot_output_active(void) { return capture != nullptr; }

void boot_output_capture(const char *text, size_t length) {
    if (capture == nullptr) {
        return;
    }
    const compressed_string *notice = KT_ERROR_TEXT("(output truncated)");
    char expanded[KT_COMPRESSED_MAX_LENGTH + 1];
    const char *notice_text = decompress(notice, expanded);
    size_t notice_length = std::strlen(notice_text);
    // The notice and its newline fit within the capacity too.
    size_t room = BOOT_OUTPUT_CAPACITY - notice_length - 1;
    size_t used = vstr_len(capture);
    if (used + length <= room) {
        vstr_add_strn(capture, text, length);
        return;
    }
    vstr_add_strn(capture, text, room > used ? room - used : 0);
    vstr_add_strn(capture, notice_text, notice_length);
    vstr_add_byte(capture, '\n');
    capture = nullptr;
}
