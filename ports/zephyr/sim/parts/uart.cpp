// The far end of a board UART: a pseudo-terminal (raw; a host program such as picocom or a GPS
// simulator talks to it), a pair of files or named pipes (the board receives what the input
// holds and transmits into the output), or a loopback (what the board sends comes back).
// Received bytes reach the UART in packets of its FIFO's size, each raising its interrupt.
// What the board sends while nobody listens is dropped and counted.
//
// Fields: bus (the board's UART by default), endpoint (pty, pipe or loopback); link (pty: the
// path of the link to the terminal's far end); input, output (pipe).
// Commands: part NAME [send HEX]: what it has counted, or bytes to hand to the board.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_host.h"
#include "lib/rtos/sim_uart.h"
#include "ports/zephyr/sim/bus_names.h"
#include "ports/zephyr/sim/hex_text.h"
#include "ports/zephyr/sim/host_pty.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

constexpr size_t read_chunk = 64;
// How long the far end waits on a full receive FIFO before the bytes overrun it.
constexpr int overrun_ms = 50;

void sleep_ms(int ms) {
    timespec nap = {0, (long)ms * 1000000};
    nanosleep(&nap, nullptr);
}

class uart_part_t : public sim_part_t {
public:
    void read(sim_fields_t &fields) override {
        std::string bus_name = fields.text_or("bus", "UART");
        uart_ = sim_bus_lookup(SIM_BUS_UART, bus_name.c_str());
        if (uart_ == nullptr) {
            fields.fail("bus", "no UART '" + bus_name + "' (UARTs: " + sim_bus_names(SIM_BUS_UART) + ")");
        }
        endpoint_ = fields.choice("endpoint", {"pty", "pipe", "loopback"});
        if (endpoint_ == endpoint_pty) {
            link_ = fields.output_path("link", "");
            if (link_.empty()) {
                fields.fail(nullptr, "a pty needs the field 'link'");
            }
        } else if (endpoint_ == endpoint_pipe) {
            input_ = fields.output_path("input", "");
            output_ = fields.output_path("output", "");
            if (input_.empty() && output_.empty()) {
                fields.fail(nullptr, "a pipe needs the field 'input' or 'output' (or both)");
            }
        }
    }

    void start(bool first_boot) override {
        (void)first_boot;
        if (endpoint_ == endpoint_pty && in_fd_ < 0) {
            in_fd_ = out_fd_ = sim_pty_open(link_.c_str());
            if (in_fd_ < 0) {
                return;
            }
            sim_restore_at_exit(nullptr, link_.c_str());
        } else if (endpoint_ == endpoint_pipe && in_fd_ < 0 && out_fd_ < 0) {
            open_pipe();
        }
        // The board keeps sending as fast as it likes: a full far end drops, never blocks.
        if (out_fd_ >= 0) {
            fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
        }
        sim_uart_set_sink(uart_, transmit, this);
        if (in_fd_ >= 0) {
            sim_start_host_thread(reader_main, this);
        }
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        std::string bytes;
        if (argc == 3 && strcmp(argv[1], "send") == 0 && sim_parse_hex(argv[2], &bytes)) {
            deliver((const uint8_t *)bytes.data(), bytes.size());
            return true;
        }
        if (argc != 1) {
            sim_reply_printf(reply, "usage: part %s [send HEX]", name.c_str());
            return false;
        }
        sim_uart_counts_t counts;
        sim_uart_counts(uart_, &counts);
        sim_reply_printf(reply, "uart %s sent=%llu dropped=%llu received=%llu overrun=%llu", where().c_str(),
                         (unsigned long long)counts.sent, (unsigned long long)counts.dropped,
                         (unsigned long long)counts.received, (unsigned long long)counts.overrun);
        return true;
    }

    // The open ends a reset keeps: "IN/OUT".
    std::string carry() override {
        for (int fd : {in_fd_, out_fd_}) {
            if (fd >= 0) {
                fcntl(fd, F_SETFD, 0);
            }
        }
        return std::to_string(in_fd_) + "/" + std::to_string(out_fd_);
    }

    void resume(const std::string &text) override {
        if (sscanf(text.c_str(), "%d/%d", &in_fd_, &out_fd_) != 2) {
            in_fd_ = out_fd_ = -1;
        }
    }

    std::string where() override {
        const char *names[] = {"pty", "pipe", "loopback"};
        std::string text = std::string(uart_->name) + " " + names[endpoint_];
        return endpoint_ == endpoint_pty ? text + " " + link_ : text;
    }

private:
    enum { endpoint_pty = 0, endpoint_pipe = 1, endpoint_loopback = 2 };

    void open_pipe() {
        // A named pipe is opened for reading and writing, so that opening it waits for nobody.
        auto open_end = [](const std::string &path, int flags) {
            struct stat st;
            bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
            int fd = open(path.c_str(), (fifo ? O_RDWR : flags) | O_CLOEXEC, 0644);
            if (fd < 0) {
                fprintf(stderr, "lodestone: cannot open %s: %s\n", path.c_str(), strerror(errno));
            }
            return fd;
        };
        if (!input_.empty()) {
            in_fd_ = open_end(input_, O_RDONLY);
        }
        if (!output_.empty()) {
            out_fd_ = open_end(output_, O_WRONLY | O_CREAT | O_TRUNC);
        }
    }

    // Hands bytes to the UART's FIFO a packet at a time, waiting while it holds them. A FIFO
    // that stays full (nobody enabled the receive interrupt) overruns: the rest is lost.
    void deliver(const uint8_t *bytes, size_t length) {
        int idle_ms = 0;
        while (length > 0 && idle_ms < overrun_ms) {
            size_t taken = sim_uart_receive(uart_, bytes, length);
            bytes += taken;
            length -= taken;
            if (taken == 0) {
                sleep_ms(1);
                idle_ms++;
            } else {
                idle_ms = 0;
            }
        }
        if (length > 0) {
            sim_uart_count_overrun(uart_, length);
        }
    }

    // A terminal nobody holds open would fill up: what goes to it then is dropped.
    bool nobody_listens() const {
        if (endpoint_ != endpoint_pty) {
            return false;
        }
        pollfd p = {out_fd_, POLLOUT, 0};
        return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) != 0;
    }

    static void transmit(void *arg, const device *dev, uint8_t byte) {
        uart_part_t *self = (uart_part_t *)arg;
        if (self->endpoint_ == endpoint_loopback) {
            if (sim_uart_receive(dev, &byte, 1) == 0) {
                sim_uart_count_dropped(dev); // an overrun: the receiver did not empty its FIFO
            }
            return;
        }
        if (self->out_fd_ < 0 || self->nobody_listens() || write(self->out_fd_, &byte, 1) != 1) {
            sim_uart_count_dropped(dev);
        }
    }

    static void *reader_main(void *arg) {
        uart_part_t *self = (uart_part_t *)arg;
        uint8_t bytes[read_chunk];
        for (;;) {
            pollfd p = {self->in_fd_, POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) {
                return nullptr;
            }
            ssize_t n = (p.revents & POLLIN) ? ::read(self->in_fd_, bytes, sizeof bytes) : 0;
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (self->endpoint_ != endpoint_pty) {
                    return nullptr; // the input has ended
                }
                sleep_ms(20); // nobody holds the terminal's far end open
                continue;
            }
            self->deliver(bytes, (size_t)n);
        }
    }

    const device *uart_ = nullptr;
    int endpoint_ = endpoint_loopback;
    std::string link_, input_, output_;
    int in_fd_ = -1, out_fd_ = -1;
};

} // namespace

SIM_PART_KIND_DEFINE(uart_kind, "uart", uart_part_t);
