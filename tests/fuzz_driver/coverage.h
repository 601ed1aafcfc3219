// What the instrumented code reached during one input: a counter per edge and the constants it
// compared input bytes with. Filled by the compilers' coverage callbacks (coverage.cpp) when the
// tree is built with LODESTONE_FUZZ_COVERAGE; empty otherwise, and the driver runs blind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The edge counters of the last input (cleared by fuzz_coverage_clear); size 0 when nothing is
// instrumented.
uint8_t *fuzz_coverage_counters(size_t *size);
void fuzz_coverage_clear();

// Comparisons are recorded only while an input runs, not while the driver parses its options.
void fuzz_coverage_record_comparisons(bool on);

// Byte strings the code compared with (constant operands, memcmp and strcmp arguments), most
// recent last; the driver takes them as dictionary tokens. Bounded in number; each call takes
// in what the inputs run since the last call compared with.
const std::vector<std::vector<uint8_t>> &fuzz_coverage_compared_tokens();
