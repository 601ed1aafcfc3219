// The board's names for its pins, in the order of the board module (the first name of a pin
// is the one it prints with; SCL names two pins, and lookups find the first). Each entry is
// X(name qstr, port, pin); the simulated board reads the names from the same list.
#pragma once

// Lists the board's pin names once, as an X-macro that each user expands with its own X, so table
// entries and name text come from the same rows. Rows carry no separators: X must supply its own
// comma, as BOARD_PIN_ENTRY in pins.cpp does. Names of one pin stand together, and their order
// matters: port 0 pin 10 has RED_LED, LED, LED0 and D7, so it prints as RED_LED, and moving LED up
// would change that. SCL gives port 1 pin 0, not pin 19. Keep the KT_QSTR_ prefix, since
// BOARD_PIN_NAME_TEXT cuts exactly eight characters. Every row but the last needs its backslash.
#define BOARD_PINS(X)                                                                              \
    X(KT_QSTR_USER_SW3, 0, 6)                                                                      \
    X(KT_QSTR_SW1, 0, 6)                                                                           \
    X(KT_QSTR_RED_LED, 0, 10)                                                                      \
    X(KT_QSTR_LED, 0, 10)                                                                          \
    X(KT_QSTR_LED0, 0, 10)                                                                         \
    X(KT_QSTR_D7, 0, 10)                                                                           \
    X(KT_QSTR_A0, 0, 14)                                                                           \
    X(KT_QSTR_A2, 0, 15)                                                                           \
    X(KT_QSTR_A1, 0, 22)                                                                           \
    X(KT_QSTR_A3, 0, 23)                                                                           \
    X(KT_QSTR_USER_SW2, 0, 23)                                                                     \
    X(KT_QSTR_BUTTON, 0, 23)                                                                       \
    X(KT_QSTR_SW0, 0, 23)                                                                          \
    X(KT_QSTR_WAKEUP_BUTTON, 0, 23)                                                                \
    X(KT_QSTR_MCUBOOT_BUTTON0, 0, 23)                                                              \
    X(KT_QSTR_D9, 0, 24)                                                                           \
    X(KT_QSTR_D11, 0, 25)                                                                          \
    X(KT_QSTR_D10, 0, 26)                                                                          \
    X(KT_QSTR_GREEN_LED, 0, 27)                                                                    \
    X(KT_QSTR_LED1, 0, 27)                                                                         \
    X(KT_QSTR_D8, 0, 27)                                                                           \
    X(KT_QSTR_D6, 0, 28)                                                                           \
    X(KT_QSTR_D0, 0, 29)                                                                           \
    X(KT_QSTR_D2, 0, 30)                                                                           \
    X(KT_QSTR_D5, 0, 31)                                                                           \
    X(KT_QSTR_SCL, 1, 0)                                                                           \
    X(KT_QSTR_TX, 1, 1)                                                                            \
    X(KT_QSTR_BLUE_LED, 1, 2)                                                                      \
    X(KT_QSTR_LED2, 1, 2)                                                                          \
    X(KT_QSTR_D4, 1, 2)                                                                            \
    X(KT_QSTR_AN, 1, 3)                                                                            \
    X(KT_QSTR_INT, 1, 16)                                                                          \
    X(KT_QSTR_RX, 1, 17)                                                                           \
    X(KT_QSTR_SDA, 1, 18)                                                                          \
    X(KT_QSTR_SCL, 1, 19)                                                                          \
    X(KT_QSTR_D3, 1, 21)                                                                           \
    X(KT_QSTR_D1, 1, 23)                                                                           \
    X(KT_QSTR_MOSI, 3, 19)                                                                         \
    X(KT_QSTR_MISO, 3, 20)                                                                         \
    X(KT_QSTR_CS, 3, 21)                                                                           \
    X(KT_QSTR_SCK, 3, 22)                                                                          \
    X(KT_QSTR_RST, 3, 23)                                                                          \
    X(KT_QSTR_D12, 4, 0)                                                                           \
    X(KT_QSTR_D13, 4, 1)                                                                           \
    X(KT_QSTR_A5, 4, 2)                                                                            \
    X(KT_QSTR_A4, 4, 3)                                                                            \
    X(KT_QSTR_TOUCH_SDA, 4, 5)                                                                     \
    X(KT_QSTR_TOUCH_SCL, 4, 6)                                                                     \
    X(KT_QSTR_TOUCH_INT, 4, 7)                                                                     \
    X(KT_QSTR_PWM, 5, 7)

// The text of a name: its qstr's identifier without the "KT_QSTR_" prefix.
#define BOARD_PIN_NAME_TEXT(q) (&#q[8])
