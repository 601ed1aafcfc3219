// rainbowio.colorwheel(position): a colour of the wheel red -> green -> blue -> red as 0xRRGGBB,
// for LED animations. Positions wrap every 256, so negative and large values also work.

#include <cmath>

#include "py/misc.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/runtime.h"

namespace {

// A channel value, truncated like an integer wheel and kept within a byte for the positions
// just below a segment's end.
uint32_t channel(kt_float_t v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (uint32_t)v; }

uint32_t colorwheel(kt_float_t position) {
    kt_float_t pos = position - 256.0f * std::floor(position / 256.0f);
    if (!(pos >= 0.0f && pos < 256.0f)) {
        pos = 0.0f; // NaN, infinities and rounding at the top of the range
    }
    if (pos < 85.0f) {
        return channel(255.0f - pos * 3.0f) << 16 | channel(pos * 3.0f) << 8;
    }
    if (pos < 170.0f) {
        pos -= 85.0f;
        return channel(255.0f - pos * 3.0f) << 8 | channel(pos * 3.0f);
    }
    pos -= 170.0f;
    return channel(pos * 3.0f) << 16 | channel(255.0f - pos * 3.0f);
}

kt_obj_t rainbowio_colorwheel(kt_obj_t position) {
    return kt_obj_new_small_int((kt_int_t)colorwheel(kt_obj_get_float(position)));
}
KT_DEFINE_CONST_FUN_OBJ_1(rainbowio_colorwheel_obj, rainbowio_colorwheel);

KT_CONSTINIT const kt_rom_map_elem_t rainbowio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_rainbowio)},
    {KT_ROM_QSTR(KT_QSTR_colorwheel), KT_ROM_PTR(&rainbowio_colorwheel_obj)},
};
KT_DEFINE_CONST_DICT(rainbowio_module_globals, rainbowio_module_globals_table);

} // namespace

extern const kt_obj_module_t rainbowio_module;
KT_DEFINE_CONST_MODULE(rainbowio_module, rainbowio_module_globals);
KT_REGISTER_MODULE(KT_QSTR_rainbowio, rainbowio_module);
