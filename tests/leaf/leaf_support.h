// Stand-ins that let the kernels run without the heap and the supervisor: the allocation front
// end over malloc (counting live blocks) and a background-callback runner that counts its runs.
#pragma once

extern long leaf_live_allocations;
extern long leaf_background_runs;
