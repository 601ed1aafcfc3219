// The wait after a program run: the status LED blinks the result, the console invites a key
// press, and an auto-reload or Ctrl-D runs the program again.
#pragma once

#include <cstdint>

#include "supervisor/shared/safe_mode.h"

struct wait_pattern_t {
    uint32_t colour;
    uint32_t blinks; // 100 ms flashes at a 400 ms pitch, then 5 s dark
};

// Returns true to run the program again (auto-reload or Ctrl-D), false for the prompt; adds
// the reload situation to *situation when an auto-reload ended the wait.
bool wait_after_run(safe_mode_t safe_mode, wait_pattern_t pattern, uint8_t *situation);
