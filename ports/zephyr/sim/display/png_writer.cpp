// PNG output through the system's libpng. libpng reports errors by a long jump back into
// the setjmp below; nothing here owns resources a jump could leak except the file and the
// write structures, which the error path releases.

#include "ports/zephyr/sim/display/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

bool sim_png_write(const sim_rgb_frame_t *frame, const char *path) {
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, frame->width, frame->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint16_t y = 0; y < frame->height; ++y) {
        png_write_row(png, frame->rgb + (size_t)y * frame->width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
