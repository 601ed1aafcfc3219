// sys.stdin, sys.stdout and sys.stderr: text streams over the console (descriptors 0, 1, 2).
#pragma once

#include "py/obj.h"

struct kt_sys_stdio_obj_t {
    kt_obj_base_t base;
    int fd;
};

extern const kt_obj_type_t kt_sys_stdio_type;
extern const kt_sys_stdio_obj_t kt_sys_stdin_obj;
extern const kt_sys_stdio_obj_t kt_sys_stdout_obj;
extern const kt_sys_stdio_obj_t kt_sys_stderr_obj;
