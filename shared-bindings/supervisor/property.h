// Read-only and read-write properties of the supervisor module's native objects.
#pragma once

#include "py/objtype.h"

#define SUPERVISOR_PROPERTY(name, getter, setter)                                                  \
    KT_CONSTINIT const kt_obj_property_t name = {{&kt_type_property}, {KT_ROM_PTR(getter), KT_ROM_PTR(setter), KT_ROM_NONE}}
#define SUPERVISOR_READ_ONLY_PROPERTY(name, getter)                                                \
    KT_CONSTINIT const kt_obj_property_t name = {{&kt_type_property}, {KT_ROM_PTR(getter), KT_ROM_NONE, KT_ROM_NONE}}
