// The waveform of the pins (--vcd FILE).
#pragma once

// Where it goes unless --vcd says: the wiring file may name it.
void sim_vcd_set_default_path(const char *file);
