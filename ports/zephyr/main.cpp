// The program's entry. On the board the operating system's main thread calls main, which runs
// the supervisor. On the host the process entry first boots the simulated board, whose kernel
// then runs that same entry on its main thread.

#include "ports/zephyr/sim/board_sim.h"

int lodestone_main(void);

namespace {
int firmware_main(void) { return lodestone_main(); }
} // namespace

int main(int argc, char **argv) { return sim_board_main(argc, argv, firmware_main); }
