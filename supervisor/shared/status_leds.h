// The status LED: the colours of the run cycle's patterns on the board's single LED.
#pragma once

#include <cstdint>

#define STATUS_COLOR_ERROR (0x300000u)
#define STATUS_COLOR_NORMAL (0x003000u)
#define STATUS_COLOR_SAFE_MODE (0x303000u)
#define STATUS_COLOR_PROMPT (0x303030u)
#define STATUS_COLOR_OFF (0x000000u)

// Claims the LED's pin (dark) and shows the current colour again.
void status_led_init(void);
void status_led_deinit(void);
void new_status_color(uint32_t rgb);
// 0-255; takes effect at the next colour change.
void set_status_brightness(uint8_t level);
uint8_t get_status_brightness(void);

// This board has no receive and transmit LEDs.
void init_rxtx_leds(void);
void toggle_rx_led(void);
void toggle_tx_led(void);
