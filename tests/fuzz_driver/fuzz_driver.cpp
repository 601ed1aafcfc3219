// A small stand-alone driver for fuzz targets written against the libFuzzer entry point.
// It replays every file of the seed corpus, then feeds mutated copies of the seeds for a
// bounded number of iterations or seconds, so CI can run each target briefly under the
// sanitizers without needing clang. With clang, the same target links against libFuzzer.
//
//   fuzz_target [-runs=N] [-max_total_time=S] [-seed=N] [-max_len=N] CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

using Bytes = std::vector<uint8_t>;

void load_inputs(const std::filesystem::path &path, std::vector<Bytes> &out) {
    if (std::filesystem::is_directory(path)) {
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());  // deterministic order
        for (const auto &f : files) load_inputs(f, out);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void mutate(Bytes &b, std::mt19937 &rng, const std::vector<Bytes> &pool, size_t max_len) {
    int steps = 1 + rng() % 4;
    for (int i = 0; i < steps; i++) {
        size_t n = b.size();
        switch (rng() % 7) {
            case 0:  // flip a bit
                if (n) b[rng() % n] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:  // set a byte to an interesting value
                if (n) {
                    static const uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, 0x20, 0x0a, 0x27, 0x22};
                    b[rng() % n] = interesting[rng() % sizeof(interesting)];
                }
                break;
            case 2:  // random byte
                if (n) b[rng() % n] = uint8_t(rng());
                break;
            case 3:  // truncate
                if (n) b.resize(rng() % n);
                break;
            case 4:  // insert random bytes
                if (n < max_len) {
                    size_t at = n ? rng() % (n + 1) : 0, k = 1 + rng() % 8;
                    for (size_t j = 0; j < k; j++) b.insert(b.begin() + at, uint8_t(rng()));
                }
                break;
            case 5:  // duplicate a slice
                if (n && n < max_len) {
                    size_t from = rng() % n, len = 1 + rng() % std::min<size_t>(n - from, 64);
                    Bytes slice(b.begin() + from, b.begin() + from + len);
                    b.insert(b.begin() + rng() % (n + 1), slice.begin(), slice.end());
                }
                break;
            case 6:  // splice with another input
                if (!pool.empty()) {
                    const Bytes &o = pool[rng() % pool.size()];
                    if (!o.empty()) {
                        size_t cut = n ? rng() % n : 0, from = rng() % o.size();
                        b.resize(cut);
                        b.insert(b.end(), o.begin() + from, o.end());
                    }
                }
                break;
        }
        if (b.size() > max_len) b.resize(max_len);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    long runs = 10000, seconds = 0;
    unsigned seed = 1;
    size_t max_len = 1 << 16;
    std::vector<Bytes> pool;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!strncmp(a, "-runs=", 6)) runs = atol(a + 6);
        else if (!strncmp(a, "-max_total_time=", 16)) seconds = atol(a + 16);
        else if (!strncmp(a, "-seed=", 6)) seed = unsigned(atol(a + 6));
        else if (!strncmp(a, "-max_len=", 9)) max_len = size_t(atol(a + 9));
        else if (a[0] != '-') load_inputs(a, pool);
    }
    for (const Bytes &b : pool) LLVMFuzzerTestOneInput(b.data(), b.size());
    if (pool.empty()) pool.emplace_back();
    std::mt19937 rng(seed);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; seconds ? std::chrono::steady_clock::now() < deadline : done < runs; done++) {
        Bytes b = pool[rng() % pool.size()];
        mutate(b, rng, pool, max_len);
        LLVMFuzzerTestOneInput(b.data(), b.size());
        if (rng() % 64 == 0 && pool.size() < 4096) pool.push_back(b);  // keep some variety
    }
    printf("fuzz: %zu seeds, %ld mutated runs, no failure\n", pool.size(), done);
    return 0;
}
