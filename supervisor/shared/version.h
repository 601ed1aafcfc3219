// The firmware's version and the banner that opens the prompt and the start-up output.
#pragma once

#define LODESTONE_VERSION_TEXT "10.4.0-alpha.2"
#define LODESTONE_BUILD_DATE "2026-09-16"
#define LODESTONE_BOARD_NAME "FRDM-MCXN947"
#define LODESTONE_MCU_NAME "mcxn947"
#define LODESTONE_BOARD_ID "nxp_frdm_mcxn947"
#define LODESTONE_BANNER                                                                           \
    "Fernhill Lodestone " LODESTONE_VERSION_TEXT " on " LODESTONE_BUILD_DATE "; " LODESTONE_BOARD_NAME \
    " with " LODESTONE_MCU_NAME
