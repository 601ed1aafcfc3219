// Async generators: the function type, the instance and the awaitables of its steps.
#pragma once

#include "py/obj.h"

extern const kt_obj_type_t kt_type_async_gen_wrap;     // async generator functions
extern const kt_obj_type_t kt_type_async_gen_instance; // class "async_generator"
extern const kt_obj_type_t kt_type_async_gen_asend;    // what __anext__ and asend return
extern const kt_obj_type_t kt_type_async_gen_athrow;   // what athrow and aclose return
extern const kt_obj_type_t kt_type_async_gen_wrapped_value;

// A value an async generator yields, marked as its own (not an await's).
kt_obj_t kt_async_gen_wrap_value(kt_obj_t value);
