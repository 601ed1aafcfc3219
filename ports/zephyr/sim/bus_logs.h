// The bus logs (--i2c-log, --spi-log).
#pragma once

// Where they go unless the options say: the wiring file may name them.
void sim_i2c_log_set_default_path(const char *file);
void sim_spi_log_set_default_path(const char *file);
