// Properties of native objects in static tables: a getter function object, and a setter for
// read-write ones.
#pragma once

#include "py/objtype.h"

#define KT_DEFINE_PROPERTY_GETSET(name, getter, setter) \
    KT_CONSTINIT const kt_obj_property_t name = {{&kt_type_property}, {KT_ROM_PTR(getter), KT_ROM_PTR(setter), KT_ROM_NONE}}
#define KT_DEFINE_PROPERTY_GETTER(name, getter) \
    KT_CONSTINIT const kt_obj_property_t name = {{&kt_type_property}, {KT_ROM_PTR(getter), KT_ROM_NONE, KT_ROM_NONE}}
