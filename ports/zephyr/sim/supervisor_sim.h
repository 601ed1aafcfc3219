// The simulated board's view of the run cycle.
#pragma once

// The exit status of a run whose input has ended, from how the main program last ended:
// 0 at its normal end (or when none ran), 1 for an uncaught exception, 130 for Ctrl-C, and the
// status given to sys.exit (its low 8 bits).
int sim_program_exit_status(void);
