// Module logging on top of the diagnostic console.

#include "lib/rtos/log.h"

#include <cstdio>

#include "lib/rtos/printk.h"

namespace {
// Drops messages above the module's level and passes the rest to printk as one tagged line.
const char *const level_tags[] = {"", "err", "wrn", "inf", "dbg"};
}

void log_emit(const log_module_t *module, int level, const char *fmt, ...) {
    // The last test also keeps level inside level_tags.
    if (level <= LOG_LEVEL_NONE || level > module->level || level > LOG_LEVEL_DBG) {
        return;
    }
    // Longer text is cut to 255 characters.
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    printk("<%s> %s: %s\n", level_tags[level], module->name, text);
}
