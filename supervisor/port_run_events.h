// What the run cycle reports to the port as it goes. The simulated board logs each as an
// event for tests; the board itself has nothing to do with them.
#pragma once

void port_run_started(const char *file, int run_reason);
void port_run_ended(int result_code);
// How the main program (code.py or the file chosen in its place) ended; not called when none ran.
void port_program_ended(int result_code);
void port_safe_mode_entered(int reason);
