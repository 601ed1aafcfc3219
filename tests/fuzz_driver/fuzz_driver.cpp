// The fuzz driver for targets written against the libFuzzer entry point. It replays the seed
// inputs, then mutates inputs of its corpus; with coverage instrumentation (the asan and fuzz
// builds) it keeps every input that reaches an edge, or an edge count, not seen before, and
// mutates from those, so each run builds on the last discovery; without it, it runs blind.
// Every failing input (a crash, a sanitizer report, an input running past the timeout) is saved
// to a file and printed in hex, so that a CI log alone reproduces it.
//
//   fuzz_target [options] CORPUS_DIR_OR_FILE...
//     -runs=N            mutated inputs to run (default 10000; 0 with -max_total_time: no limit)
//     -max_total_time=S  stop after S seconds
//     -seed=N            random seed (default 1: CI runs repeat)
//     -max_len=N         longest input made (default 65536)
//     -timeout=S         an input running longer fails (default 25)
//     -dict=FILE         dictionary tokens
//     -corpus_dir=DIR    read at start, and every new input kept is written there
//     -artifact_prefix=P failing inputs are written to P + crash-/timeout-<hash> (default ./)
//     -minimize=1        with one input file: shrink it while it still fails, write FILE.min
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/fuzz_driver/coverage.h"
#include "tests/fuzz_driver/mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

namespace fs = std::filesystem;

struct options_t {
    long runs = 10000;
    long seconds = 0;
    unsigned seed = 1;
    size_t max_len = 1 << 16;
    long timeout = 25;
    std::string dict, corpus_dir, artifact_prefix = "./";
    bool minimize = false;
    std::vector<std::string> inputs;
};

// ---- Failures --------------------------------------------------------------------------------

// The input being run, for the failure paths (signal handlers, the sanitizers' death callback).
const uint8_t *current_data = nullptr;
size_t current_size = 0;
std::string artifact_prefix = "./";
std::atomic<int64_t> input_started_ms{0};
std::atomic<bool> failure_saved{false};
long runs_done = 0;

uint64_t fnv64(const uint8_t *p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Plain C calls only, here and in the watchdog: a library template that the instrumented code
// also uses may be the instrumented copy, and counting the driver's own edges would be noise.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void write_all(int fd, const void *p, size_t n) {
    const char *c = (const char *)p;
    while (n > 0) {
        ssize_t w = write(fd, c, n);
        if (w <= 0) return;
        c += w;
        n -= size_t(w);
    }
}

// Only async-signal-safe calls: this runs from signal handlers and the watchdog thread too.
void save_current_input(const char *kind) {
    if (failure_saved.exchange(true)) return;
    char path[4096];
    snprintf(path, sizeof path, "%s%s-%016llx", artifact_prefix.c_str(), kind,
             (unsigned long long)fnv64(current_data, current_size));
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        write_all(fd, current_data, current_size);
        close(fd);
    }
    char line[4200];
    int n = snprintf(line, sizeof line, "\nfuzz: %s after %ld mutated runs; the input (%zu bytes) is saved in %s\n"
                     "fuzz: input hex:", kind, runs_done, current_size, path);
    write_all(2, line, size_t(n));
    static const char digits[] = "0123456789abcdef";
    size_t shown = current_size < 4096 ? current_size : 4096;
    for (size_t i = 0; i < shown; i++) {
        char hex[3] = {digits[current_data[i] >> 4], digits[current_data[i] & 15], ' '};
        write_all(2, i % 32 == 0 ? "\nfuzz:   " : "", i % 32 == 0 ? 9 : 0);
        write_all(2, hex, 3);
    }
    write_all(2, shown < current_size ? "...\n" : "\n", shown < current_size ? 4 : 1);
}

void on_sanitizer_death() { save_current_input("crash"); }

void on_signal(int sig) {
    save_current_input("crash");
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_failure_handlers() {
    // The sanitizers handle the other signals and call back before they end the process; UBSan
    // (a library of its own under GCC, with its own callback) aborts, see below.
    signal(SIGABRT, on_signal);
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(on_sanitizer_death);
    } else {
        // A stack of its own, so that an overflow of the main stack is reported too.
        static char alternate[64 * 1024];
        stack_t ss = {};
        ss.ss_sp = alternate;
        ss.ss_size = sizeof alternate;
        sigaltstack(&ss, nullptr);
        struct sigaction sa = {};
        sa.sa_handler = on_signal;
        sa.sa_flags = SA_ONSTACK;
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
    }
    // A target that ends the process in the middle of an input fails too.
    std::atexit([] {
        if (input_started_ms.load()) save_current_input("exit");
    });
}

long watchdog_timeout_s = 0;

void *watchdog(void *) {
    for (;;) {
        timespec nap = {0, 200 * 1000 * 1000};
        nanosleep(&nap, nullptr);
        int64_t started = input_started_ms.load();
        if (started && now_ms() - started > watchdog_timeout_s * 1000) {
            save_current_input("timeout");
            _exit(70);
        }
    }
}

void start_watchdog(long timeout_s) {
    if (timeout_s <= 0) return;
    watchdog_timeout_s = timeout_s;
    pthread_t thread;
    pthread_create(&thread, nullptr, watchdog, nullptr);
    pthread_detach(thread);
}

// Coverage is counted from the input's first instruction to its last.
void run_one(const fuzz_bytes_t &b) {
    static const uint8_t empty[1] = {0};
    current_data = b.empty() ? empty : b.data();
    current_size = b.size();
    input_started_ms = now_ms();
    fuzz_coverage_clear();
    fuzz_coverage_record_comparisons(true);
    LLVMFuzzerTestOneInput(current_data, current_size);
    fuzz_coverage_record_comparisons(false);
    input_started_ms = 0;
}

// ---- Corpus and coverage ----------------------------------------------------------------------

void load_inputs(const fs::path &path, std::vector<fuzz_bytes_t> &out) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> files;
        for (const auto &entry : fs::recursive_directory_iterator(path, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end()); // a fixed order: runs repeat
        for (const auto &f : files) load_inputs(f, out);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const fuzz_bytes_t &b) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)b.data(), std::streamsize(b.size()));
}

// Hit counts fall into buckets (1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+): an input is new when
// it reaches an edge, or a bucket of an edge, that no kept input reached.
uint8_t bucket_of(uint8_t count) {
    static const uint8_t table[256] = {
#define B4(x) x, x, x, x
#define B16(x) B4(x), B4(x), B4(x), B4(x)
        0, 1, 2, 4, B4(8), B4(16), B4(16),
        B16(32), B16(64), B16(64), B16(64), B16(64), B16(64), B16(64),
        B16(128), B16(128), B16(128), B16(128), B16(128), B16(128), B16(128), B16(128),
#undef B16
#undef B4
    };
    return table[count];
}

struct coverage_t {
    std::vector<uint8_t> seen;
    size_t edges = 0;

    // Folds the last input's counters in; true when they showed something new.
    bool merge() {
        size_t n;
        uint8_t *counters = fuzz_coverage_counters(&n);
        if (seen.size() < n) seen.resize(n);
        bool fresh = false;
        for (size_t i = 0; i < n;) {
            uint64_t word = 1;
            if (i + 8 <= n) std::memcpy(&word, counters + i, 8);
            size_t end = std::min(i + 8, n);
            if (word != 0) { // most words are: skip them whole
                for (size_t j = i; j < end; j++) {
                    uint8_t b = bucket_of(counters[j]);
                    if (b & ~seen[j]) {
                        edges += seen[j] == 0;
                        seen[j] |= b;
                        fresh = true;
                    }
                }
            }
            i = end;
        }
        fuzz_coverage_clear();
        return fresh;
    }
};

// ---- Modes ------------------------------------------------------------------------------------

// Runs data in a child process: true when it fails there (a signal, a sanitizer's exit status,
// or running past the timeout).
bool fails_in_child(const fuzz_bytes_t &b, long timeout_s) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        alarm(unsigned(timeout_s > 0 ? timeout_s : 25));
        run_one(b);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Removes ever smaller chunks while the input still fails.
int minimize(const options_t &o) {
    if (o.inputs.size() != 1) {
        fprintf(stderr, "fuzz: -minimize=1 takes one input file\n");
        return 2;
    }
    std::vector<fuzz_bytes_t> one;
    load_inputs(o.inputs[0], one);
    if (one.empty() || !fails_in_child(one[0], o.timeout)) {
        fprintf(stderr, "fuzz: %s does not fail; nothing to minimise\n", o.inputs[0].c_str());
        return 1;
    }
    fuzz_bytes_t best = one[0];
    auto deadline = now_ms() + (o.seconds ? o.seconds : 60) * 1000;
    for (size_t chunk = std::max<size_t>(best.size() / 2, 1); chunk >= 1 && now_ms() < deadline; chunk /= 2) {
        for (size_t at = 0; at < best.size() && now_ms() < deadline;) {
            fuzz_bytes_t candidate = best;
            candidate.erase(candidate.begin() + at, candidate.begin() + std::min(best.size(), at + chunk));
            if (fails_in_child(candidate, o.timeout)) best = candidate;
            else at += chunk;
        }
        if (chunk == 1) break;
    }
    std::string out = o.inputs[0] + ".min";
    write_file(out, best);
    printf("fuzz: %zu bytes -> %zu bytes, written to %s\n", one[0].size(), best.size(), out.c_str());
    return 0;
}

int fuzz(const options_t &o) {
    std::vector<fuzz_bytes_t> corpus, seeds;
    for (const std::string &in : o.inputs) load_inputs(in, seeds);
    if (!o.corpus_dir.empty()) {
        fs::create_directories(o.corpus_dir);
        load_inputs(o.corpus_dir, seeds);
    }
    fuzz_mutator_t m;
    m.rng.seed(o.seed);
    m.max_len = o.max_len;
    m.compared = &fuzz_coverage_compared_tokens();
    if (!o.dict.empty() && !fuzz_read_dictionary(o.dict, m.dictionary)) {
        fprintf(stderr, "fuzz: cannot read the dictionary %s\n", o.dict.c_str());
        return 2;
    }
    coverage_t cov;
    fuzz_coverage_clear();
    for (const fuzz_bytes_t &b : seeds) {
        run_one(b);
        fuzz_coverage_compared_tokens();
        if (cov.merge() || corpus.empty()) corpus.push_back(b);
    }
    size_t n_counters;
    fuzz_coverage_counters(&n_counters);
    bool guided = n_counters > 0;
    if (corpus.empty()) corpus.emplace_back();
    std::unordered_set<uint64_t> kept;
    for (const fuzz_bytes_t &b : corpus) kept.insert(fnv64(b.data(), b.size()));

    int64_t start = now_ms(), last_report = start;
    int64_t deadline = o.seconds ? start + o.seconds * 1000 : 0;
    long done = 0;
    size_t seeds_kept = corpus.size();
    for (; (o.runs <= 0 && o.seconds) || done < o.runs; done++) {
        if (deadline && (done & 15) == 0 && now_ms() >= deadline) break;
        // Newer inputs are picked more often: they sit at the edge of what has been reached.
        size_t pick = m.below(2) ? corpus.size() - 1 - m.below(std::min<size_t>(corpus.size(), 64))
                                 : m.below(corpus.size());
        fuzz_bytes_t b = corpus[pick];
        m.mutate(b, corpus[m.below(corpus.size())]);
        runs_done = done;
        run_one(b);
        fuzz_coverage_compared_tokens();
        bool fresh = guided ? cov.merge() : m.below(64) == 0; // blind: keep some variety
        if (fresh && corpus.size() < 100000 && kept.insert(fnv64(b.data(), b.size())).second) {
            corpus.push_back(b);
            if (!o.corpus_dir.empty()) {
                char name[32];
                snprintf(name, sizeof name, "%016llx", (unsigned long long)fnv64(b.data(), b.size()));
                write_file(o.corpus_dir + "/" + name, b);
            }
        }
        if (o.seconds >= 60 && now_ms() - last_report >= 10000) {
            last_report = now_ms();
            printf("fuzz: %ld runs, %ld/s, %zu edges, corpus %zu, %zu compared tokens\n", done,
                   long(int64_t(done) * 1000 / std::max<int64_t>(1, last_report - start)), cov.edges, corpus.size(),
                   m.compared->size());
            fflush(stdout);
        }
    }
    double secs = double(now_ms() - start) / 1000.0;
    printf("fuzz: %zu seed inputs, %ld mutated runs in %.1f s (%s), %zu edges, corpus %zu (%zu new), no failure\n",
           seeds.size(), done, secs, guided ? "coverage-guided" : "blind", cov.edges, corpus.size(),
           corpus.size() - seeds_kept);
    return 0;
}

bool parse(int argc, char **argv, options_t &o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            size_t n = strlen(name);
            return a.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        const char *v;
        if ((v = value("-runs="))) o.runs = atol(v);
        else if ((v = value("-max_total_time="))) o.seconds = atol(v);
        else if ((v = value("-seed="))) o.seed = unsigned(atol(v));
        else if ((v = value("-max_len="))) o.max_len = size_t(atol(v));
        else if ((v = value("-timeout="))) o.timeout = atol(v);
        else if ((v = value("-dict="))) o.dict = v;
        else if ((v = value("-corpus_dir="))) o.corpus_dir = v;
        else if ((v = value("-artifact_prefix="))) o.artifact_prefix = v;
        else if ((v = value("-minimize="))) o.minimize = atol(v) != 0;
        else if (a[0] == '-') {
            fprintf(stderr, "fuzz: unknown option %s\n", argv[i]);
            return false;
        } else o.inputs.push_back(a);
    }
    return true;
}

} // namespace

// UBSan's report ends in an abort, which the handler above sees; the environment may still say
// otherwise.
extern "C" const char *__ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    options_t o;
    if (!parse(argc, argv, o)) return 2;
    artifact_prefix = o.artifact_prefix;
    if (o.minimize) return minimize(o);
    install_failure_handlers();
    start_watchdog(o.timeout);
    return fuzz(o);
}
