// The status LED's pin (P0_10 on this board; the LED lights when the pin is low). The LED
// code claims it only while it shows a pattern, so that programs may use the pin otherwise.
#pragma once

#include <cstdint>

// Claims the pin as a push-pull output at the level it already has (high, dark, after reset):
// claiming never flashes the LED nor darkens a colour that is still to be shown.
void port_status_led_claim(void);
// Drives the pin for a scaled colour: low (lit) unless it is black. The colour is the one
// asked for, so the simulated board can log it.
void port_status_led_show(bool lit, uint32_t rgb);
// Releases the pin; it keeps its level.
void port_status_led_release(void);
