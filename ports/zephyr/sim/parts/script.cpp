// A scripted input source: steps, each a control-channel request run at a board time
// ("at: 2 s", "do: part go press"). The steps run in order on a thread of the board's, so
// the clocks wait for them as for the firmware's own threads, and a manual clock gives the
// same run every time. A reset carries how far the script got. Logs part events {step, do}
// before each step, and {step, error} when its answer is err.

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "lib/rtos/sim_clock.h"
#include "lib/rtos/sim_host.h"
#include "lib/rtos/thread.h"
#include "lib/rtos/uptime.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

struct step_t {
    k_ticks_t at;
    std::string request;
};

class script_part_t : public sim_part_t {
public:
    void read(sim_fields_t &fields) override {
        fields.each("steps", "step", [this](sim_fields_t &item) {
            k_ticks_t at = item.duration("at");
            std::string request = item.text("do");
            std::string command = request.substr(0, request.find(' '));
            if (!sim_control_has_command(command.c_str())) {
                item.fail("do", "no command '" + command + "' (try the control channel's help)");
            }
            if (!steps_.empty() && at < steps_.back().at) {
                item.fail("at", "steps must come in the order of their times");
            }
            steps_.push_back(step_t{at, request});
        });
    }

    void start(bool) override {
        if (next_ >= steps_.size()) {
            return;
        }
        // The thread counts as the board's before start returns, so no clock passes its first
        // step while it starts.
        pthread_mutex_lock(&started_mutex_);
        sim_start_host_thread(run, this);
        while (!started_) {
            pthread_cond_wait(&started_cond_, &started_mutex_);
        }
        pthread_mutex_unlock(&started_mutex_);
    }

    std::string carry() override { return std::to_string(next_.load()); }
    void resume(const std::string &text) override { next_ = (size_t)strtoul(text.c_str(), nullptr, 10); }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        if (argc != 1) {
            return sim_part_t::command(argc, argv, reply);
        }
        sim_reply_printf(reply, "step %zu of %zu", next_.load(), steps_.size());
        return true;
    }

    std::string where() override { return std::to_string(steps_.size()) + " steps"; }

private:
    static void *run(void *arg) {
        script_part_t *self = (script_part_t *)arg;
        sim_thread_attach();
        pthread_mutex_lock(&self->started_mutex_);
        self->started_ = true;
        pthread_cond_broadcast(&self->started_cond_);
        pthread_mutex_unlock(&self->started_mutex_);
        self->run_steps();
        sim_thread_detach();
        return nullptr;
    }

    void run_steps() {
        // Steps are timed in board time, which runs on across resets; the clock counts uptime.
        k_ticks_t base = sim_board_time() - k_uptime_ticks();
        while (next_ < steps_.size()) {
            size_t index = next_;
            const step_t &step = steps_[index];
            if (step.at > base + k_uptime_ticks()) {
                k_sleep(K_TIMEOUT_ABS_TICKS(step.at - base));
            }
            next_ = index + 1; // before the request: a reset it makes must not run it again
            log_step(index, "do", step.request.c_str());
            char line[1024];
            snprintf(line, sizeof line, "%s", step.request.c_str());
            sim_reply_t reply = {};
            if (!sim_control_run(line, &reply)) {
                reply.text[reply.length] = 0;
                log_step(index, "error", reply.text);
            }
        }
    }

    void log_step(size_t index, const char *key, const char *text) {
        sim_event_t event;
        sim_part_event_begin(&event, this);
        sim_event_add_int(&event, "step", (int64_t)index + 1);
        sim_event_add_str(&event, key, text);
        sim_event_emit(&event);
    }

    std::vector<step_t> steps_;
    std::atomic<size_t> next_{0};
    pthread_mutex_t started_mutex_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t started_cond_ = PTHREAD_COND_INITIALIZER;
    bool started_ = false;
};

} // namespace

SIM_PART_KIND_DEFINE(script_kind, "script", script_part_t);
