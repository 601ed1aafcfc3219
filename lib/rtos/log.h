// Logging by module: "<err> module: text" lines on the diagnostic console.
#pragma once

#include <cstdarg>

// Gives each source file that registers a module its own static log_module_self, which the LOG_
// macros pass to log_emit, so registration must come before their use.
enum {
    LOG_LEVEL_NONE = 0,
    LOG_LEVEL_ERR = 1,
    LOG_LEVEL_WRN = 2,
    LOG_LEVEL_INF = 3,
    LOG_LEVEL_DBG = 4,
};

struct log_module_t {
    const char *name;
    int level; // messages above this level are dropped
};

void log_emit(const log_module_t *module, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#define LOG_LEVEL_DEFAULT LOG_LEVEL_INF
#define LOG_MODULE_REGISTER_1(name) static const log_module_t log_module_self = {#name, LOG_LEVEL_DEFAULT}
#define LOG_MODULE_REGISTER_2(name, level) static const log_module_t log_module_self = {#name, (level)}
// Selects by argument count: the third argument wins. With (name) that is LOG_MODULE_REGISTER_1;
// with (name, level) everything shifts by one and it is LOG_MODULE_REGISTER_2.
#define LOG_MODULE_PICK(_1, _2, macro, ...) macro
#define LOG_MODULE_REGISTER(...) LOG_MODULE_PICK(__VA_ARGS__, LOG_MODULE_REGISTER_2, LOG_MODULE_REGISTER_1, )(__VA_ARGS__)

#define LOG_ERR(...) log_emit(&log_module_self, LOG_LEVEL_ERR, __VA_ARGS__)
#define LOG_WRN(...) log_emit(&log_module_self, LOG_LEVEL_WRN, __VA_ARGS__)
#define LOG_INF(...) log_emit(&log_module_self, LOG_LEVEL_INF, __VA_ARGS__)
#define LOG_DBG(...) log_emit(&log_module_self, LOG_LEVEL_DBG, __VA_ARGS__)
