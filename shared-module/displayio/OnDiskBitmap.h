// The on-disk bitmap record: pixels read straight from a BMP file.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/bmp_format.h"

struct displayio_ondiskbitmap_t {
    kt_obj_base_t base;
    uint16_t width;
    uint16_t height;
    kt_obj_t file;
    kt_obj_t pixel_shader; // a Palette (8 bits per pixel or fewer) or a ColorConverter
    bmp_layout_t layout;   // offsets, stride, masks and depth, checked against the file's size
};
