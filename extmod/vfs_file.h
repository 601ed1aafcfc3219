// What the file objects of every volume type share: the record they start with (what open()
// was given, and the text layer's state), the text layer over the volume's byte stream (newline
// translation as open's newline= asks, one byte read ahead), the method table and the printed
// form.
#pragma once

#include "py/obj.h"
#include "py/stream.h"

// newline= of a text file.
enum : uint8_t {
    KT_VFS_NEWLINE_UNIVERSAL, // None: "\r\n" and "\r" read as "\n"
    KT_VFS_NEWLINE_UNTRANSLATED, // "": lines end at "\n", "\r" or "\r\n", kept as they are
    KT_VFS_NEWLINE_LF,        // "\n"
    KT_VFS_NEWLINE_CR,        // "\r": lines end at "\r"; "\n" is written as "\r"
    KT_VFS_NEWLINE_CRLF,      // "\r\n": lines end at "\r\n"; "\n" is written as "\r\n"
};

// The first member of every volume's file object.
struct kt_vfs_file_t {
    kt_obj_base_t base;
    const kt_stream_p_t *raw; // the volume's byte stream, under the text layer
    kt_obj_t name;            // open()'s file argument
    kt_obj_t mode;            // the mode as the file reports it
    int16_t ahead;            // a byte read ahead and not yet given, or -1
    uint8_t newline;
    bool closed;
};

// Called by a volume's open: raw is the volume's binary stream, mode the mode text given.
void kt_vfs_file_init(kt_vfs_file_t *file, const kt_stream_p_t *raw, kt_obj_t name, kt_obj_t mode);
// True for the file objects of the board's volumes (those with the shared method table).
bool kt_vfs_is_file(kt_obj_t o);
// The newline code of open()'s newline argument (ValueError for an illegal one).
uint8_t kt_vfs_newline_of(kt_obj_t newline);

// The text layer: the stream functions of every volume's text file type.
kt_uint_t kt_vfs_text_read(kt_obj_t self, void *buf, kt_uint_t size, int *errcode);
kt_uint_t kt_vfs_text_write(kt_obj_t self, const void *buf, kt_uint_t size, int *errcode);
kt_uint_t kt_vfs_text_ioctl(kt_obj_t self, kt_uint_t request, uintptr_t arg, int *errcode);

extern kt_obj_dict_t kt_vfs_file_locals_dict;
// The iternext of every file type: the next line as readline() gives it.
kt_obj_t kt_vfs_file_iternext(kt_obj_t self);
// name, mode and closed; other attributes come from the method table.
void kt_vfs_file_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
// "<io.TYPE 0xADDRESS>"
void kt_vfs_file_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
