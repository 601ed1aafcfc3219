// Mutations of fuzz inputs: byte-level changes, cross-over with other inputs of the corpus, and
// dictionary tokens (from a dictionary file and from the constants the code compared with).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using fuzz_bytes_t = std::vector<uint8_t>;

struct fuzz_mutator_t {
    std::mt19937 rng;
    size_t max_len = 1 << 16;
    std::vector<fuzz_bytes_t> dictionary;        // from -dict=
    const std::vector<fuzz_bytes_t> *compared = nullptr; // from the coverage callbacks

    // Applies a stack of 1 to 16 mutations; other is a second corpus input for cross-over.
    void mutate(fuzz_bytes_t &b, const fuzz_bytes_t &other);
    size_t below(size_t n) { return n ? rng() % n : 0; }
};

// Reads a dictionary in the usual format: one token a line, `"text"` or `name="text"`, with \\,
// \" and \xNN escapes; # starts a comment. False when the file cannot be read.
bool fuzz_read_dictionary(const std::string &path, std::vector<fuzz_bytes_t> &out);
