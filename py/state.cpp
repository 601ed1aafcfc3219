// The interpreter state record; zero at start-up.

#include "py/state.h"

constinit kt_state_ctx_t kt_state_ctx = {};
