/*
 * Turns one fuzz input into another by stacking random edits in place, and loads the token lists
 * those edits can draw on. Randomness comes from the mutator's own generator, so its state carries
 * over from call to call. Each round picks one of sixteen edits, takes positions and lengths from
 * the current size, and cuts the result back to the length limit before the next round. The edits
 * lean on small helpers that write integers in either byte order, read them back, and find decimal
 * numbers in text. Dictionary tokens and compared constants share one edit, which gets three of
 * the sixteen picks.
 */
#include "tests/fuzz_driver/mutator.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Mostly values on both sides of signed and unsigned 8, 16 and 32-bit limits, such as 127 and 128
// or 65535 and 65536. Narrower writes keep the low bytes, so -1 becomes all ones at every width.
const int64_t interesting[] = {0, 1, -1, 2, 7, 8, 15, 16, 31, 32, 63, 64, 100, 127, 128, 255, 256, 512, 1000, 1024,
                               4095, 4096, 32767, 32768, 65535, 65536, 0x7fffffff, -0x7fffffffLL - 1, 0xffffffffLL,
                               0x100000000LL, 0x3fffffff, 0x40000000};

// Bytes past the end of b are dropped, so the size does not change. 256 at width 2 is written 01
// 00 big-endian and 00 01 little-endian.
void put_word(fuzz_bytes_t &b, size_t at, uint64_t v, size_t width, bool big_endian) {
    for (size_t i = 0; i < width && at + i < b.size(); i++) {
        size_t shift = 8 * (big_endian ? width - 1 - i : i);
        b[at + i] = uint8_t(v >> shift);
    }
}

// Little-endian only; bytes past the end count as zero.
uint64_t get_word(const fuzz_bytes_t &b, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width && at + i < b.size(); i++) v |= uint64_t(b[at + i]) << (8 * i);
    return v;
}

// A run of ASCII digits (with a sign) somewhere in the input, for text formats.
bool find_number(const fuzz_bytes_t &b, size_t from, size_t *start, size_t *end) {
    // The search wraps round from the starting index, so a number anywhere is found; an empty
    // input skips the loop and with it the modulo by zero.
    for (size_t i = 0; i < b.size(); i++) {
        size_t at = (from + i) % b.size();
        if (b[at] >= '0' && b[at] <= '9') {
            // The search may land in the middle of a number, so it is widened both ways: in
            // "ab123" a hit at index 4 gives the range 2 to 5, end exclusive.
            size_t s = at, e = at;
            while (s > 0 && b[s - 1] >= '0' && b[s - 1] <= '9') s--;
            if (s > 0 && b[s - 1] == '-') s--;
            while (e < b.size() && b[e] >= '0' && b[e] <= '9') e++;
            *start = s;
            *end = e;
            return true;
        }
    }
    return false;
}

} // namespace

// other must not be the same vector as b, because ranges of it are inserted into b. An edit that
// cannot apply does nothing but still uses up its round; an empty b can grow only through the
// inserting cases.
void fuzz_mutator_t::mutate(fuzz_bytes_t &b, const fuzz_bytes_t &other) {
    int steps = 1 << below(5);
    for (int step = 0; step < steps; step++) {
        size_t n = b.size();
        switch (below(16)) {
            case 0: // flip a bit
                if (n) b[below(n)] ^= uint8_t(1u << below(8));
                break;
            case 1: // a random byte
                if (n) b[below(n)] = uint8_t(rng());
                break;
            case 2: { // an interesting value of 1, 2, 4 or 8 bytes, either byte order
                if (!n) break;
                size_t width = size_t(1) << below(4);
                put_word(b, below(n), uint64_t(interesting[below(std::size(interesting))]), width, below(2));
                break;
            }
            case 3: { // add or subtract a little
                if (!n) break;
                size_t width = size_t(1) << below(3), at = below(n);
                int64_t delta = int64_t(below(35)) + 1;
                // The sum wraps and only its low width bytes are stored: 0x02 minus 5 in one byte
                // becomes 0xfd, and ff 00 plus 1 in two bytes becomes 00 01.
                put_word(b, at, get_word(b, at, width) + (below(2) ? delta : -delta), width, false);
                break;
            }
            case 4: { // erase a range
                if (n < 2) break;
                // The cap of 1 to 64 is drawn first and the length within it, which favours short
                // ranges. The bound n - at keeps the range inside the input.
                size_t at = below(n), len = 1 + below(std::min<size_t>(n - at, 1 + below(64)));
                b.erase(b.begin() + at, b.begin() + at + len);
                break;
            }
            case 5: { // insert random bytes, or one byte repeated
                // A position of n is allowed and appends.
                size_t at = below(n + 1), len = 1 + below(below(2) ? 8 : 128);
                uint8_t repeated = uint8_t(rng());
                bool same = below(2);
                fuzz_bytes_t ins(len);
                for (auto &c : ins) c = same ? repeated : uint8_t(rng());
                b.insert(b.begin() + at, ins.begin(), ins.end());
                break;
            }
            case 6: { // copy a range over another place, or insert a copy
                if (!n) break;
                size_t from = below(n), len = 1 + below(std::min<size_t>(n - from, 256));
                // The bytes are copied out first, since a vector cannot insert a range of itself
                // and the overwritten place may overlap the source.
                fuzz_bytes_t slice(b.begin() + from, b.begin() + from + len);
                size_t to = below(n);
                if (below(2)) b.insert(b.begin() + to, slice.begin(), slice.end());
                else std::copy(slice.begin(), slice.begin() + std::min(len, n - to), b.begin() + to);
                break;
            }
            case 7: { // cross-over: a range of the other input inserted or written over
                if (other.empty()) break;
                size_t from = below(other.size()), len = 1 + below(std::min<size_t>(other.size() - from, 512));
                size_t to = below(n + 1);
                // A range that would run past the end is inserted rather than clipped, so an empty
                // b takes this branch too.
                if (below(2) || to + len > n) b.insert(b.begin() + to, other.begin() + from, other.begin() + from + len);
                else std::copy(other.begin() + from, other.begin() + from + len, b.begin() + to);
                break;
            }
            case 8: { // cross-over: this input's head, the other's tail
                if (other.empty()) break;
                // The head may be empty or the whole input, but the tail has at least one byte.
                size_t cut = below(n + 1), from = below(other.size());
                b.resize(cut);
                b.insert(b.end(), other.begin() + from, other.end());
                break;
            }
            case 9:
            case 10:
            case 11: { // a dictionary token, or a constant the code compared with, inserted or written over
                const std::vector<fuzz_bytes_t> *source = &dictionary;
                // With both lists filled a coin decides; with only one filled, that one is used.
                if (compared && !compared->empty() && (dictionary.empty() || below(2))) source = compared;
                if (source->empty()) break;
                const fuzz_bytes_t &t = (*source)[below(source->size())];
                size_t to = below(n + 1);
                if (below(2) || to + t.size() > n) b.insert(b.begin() + to, t.begin(), t.end());
                else std::copy(t.begin(), t.end(), b.begin() + to);
                break;
            }
            case 12: { // a number in the text replaced by an interesting one
                size_t s, e;
                if (!n || !find_number(b, below(n), &s, &e)) break;
                // The offset of -1, 0 or 1 also reaches the neighbours, so 65535 may be written as
                // "65534" or "65536".
                std::string text = std::to_string(interesting[below(std::size(interesting))] + int64_t(below(3)) - 1);
                b.erase(b.begin() + s, b.begin() + e);
                b.insert(b.begin() + s, text.begin(), text.end());
                break;
            }
            case 13: // truncate
                if (n) b.resize(below(n));
                break;
            case 14: { // shuffle a few bytes
                if (n < 2) break;
                size_t at = below(n), len = 2 + below(std::min<size_t>(n - at, 8));
                // Up to 9 bytes are asked for, so the length is cut where the input ends; at the
                // last byte one is left and nothing moves.
                if (at + len > n) len = n - at;
                std::shuffle(b.begin() + at, b.begin() + at + len, rng);
                break;
            }
            case 15: { // swap two ranges' bytes
                if (n < 2) break;
                // Measuring from the later start keeps both ranges inside the input. They may
                // overlap, as the bytes are swapped one pair at a time.
                size_t a = below(n), c = below(n), len = 1 + below(std::min<size_t>(n - std::max(a, c), 16));
                for (size_t i = 0; i < len; i++) std::swap(b[a + i], b[c + i]);
                break;
            }
        }
        // Clipping every round, not just at the end, stops repeated inserts from building up far
        // beyond the limit.
        if (b.size() > max_len) b.resize(max_len);
    }
}

// Tokens are appended to out without clearing it, so several dictionaries can be gathered in one
// list.
bool fuzz_read_dictionary(const std::string &path, std::vector<fuzz_bytes_t> &out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('"');
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#' || open == std::string::npos) continue;
        // The token ends at the last quote of the line, so quotes inside it are kept even without
        // a backslash. A line with a single quote has close equal to open and is skipped.
        size_t close = line.rfind('"');
        if (close <= open) continue;
        fuzz_bytes_t token;
        for (size_t i = open + 1; i < close; i++) {
            if (line[i] == '\\' && i + 1 < close) {
                char e = line[++i];
                // Both hex digits must lie before the closing quote: "\x41" gives the one byte
                // 0x41, while "\x4" falls through to the plain characters x and 4.
                if (e == 'x' && i + 2 < close) {
                    token.push_back(uint8_t(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                } else {
                    token.push_back(uint8_t(e == 'n' ? '\n' : e == 't' ? '\t' : e));
                }
            } else {
                token.push_back(uint8_t(line[i]));
            }
        }
        if (!token.empty()) out.push_back(token);
    }
    return true;
}
