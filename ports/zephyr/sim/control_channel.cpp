// The control channel's server: one thread, poll() over the listening socket and its clients.
// A request runs under the command lock; a reset or power-off takes the same lock, so it never
// cuts a request short, except a clock advance, which gives the lock up while it waits and is
// carried over the reset.

#include "ports/zephyr/sim/control_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_clock.h"
#include "lib/rtos/sim_host.h"
#include "ports/zephyr/sim/event_log.h"

// Runs text requests from socket clients against a registry of commands. The serve thread polls
// the sockets, read_client cuts the bytes into lines, run_request executes one line under
// command_mutex through sim_control_execute, and send_reply writes the answer. Start-up goes from
// sim_control_open, which fills a carry record, to sim_control_start, which turns the record into
// the listener, the client table and the thread. sim_control_freeze makes such a record again from
// the live state. The request state (current_fd, replied_now, the waiting pair, frozen) is shared
// between threads and belongs to the holder of command_mutex.
SIM_REGISTRY_DECLARE(lodestone_commands, sim_command_t);

namespace {

// Includes the terminating zero, so the longest accepted request has 4095 bytes.
constexpr size_t max_line = 4096;
constexpr int max_words = 32;

struct client_t {
    int fd;
    char line[max_line];
    size_t length;
    bool discarding; // the current line was too long
};

// Recursive, because a command runs with the lock held and may itself call sim_control_run or
// sim_control_freeze, which lock again on the same thread.
pthread_mutex_t command_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
int listen_fd = -1;
// Entries 0 to client_count - 1 are in use. Their order means nothing, since drop_client moves the
// last one into the gap.
client_t clients[SIM_CONTROL_MAX_CLIENTS];
int client_count = 0;
int current_fd = -1;     // the client whose request runs
bool replied_now = false; // the current request was answered early
// Stays -1 when the wait was begun by a line from sim_control_run, as no client is owed an answer
// then.
int waiting_fd = -1;
k_ticks_t waiting_until = 0;
bool frozen = false;

void send_all(int fd, const char *text, size_t length) {
    while (length > 0) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; without it SIGPIPE would by default end the whole
        // process.
        ssize_t n = send(fd, text, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the client went away
        }
        text += n;
        length -= (size_t)n;
    }
}

void send_reply(int fd, bool ok, const sim_reply_t *reply) {
    // The 8 extra bytes cover "err", the space, the newline and the terminating zero, so a full
    // text of 3999 bytes still fits. With an empty text the space is left out and the line is just
    // "ok" or "err".
    char line[sizeof reply->text + 8];
    int n = snprintf(line, sizeof line, "%s%s%.*s\n", ok ? "ok" : "err", reply->length ? " " : "",
                     (int)reply->length, reply->text);
    send_all(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

const sim_command_t *find_command(const char *name) {
    const sim_command_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_commands);
    const sim_command_t *const *end = SIM_REGISTRY_END(lodestone_commands);
    // The first entry with a matching name wins. A null begin is treated as an empty registry.
    for (const sim_command_t *const *at = begin; begin != nullptr && at < end; at++) {
        if (strcmp((*at)->name, name) == 0) {
            return *at;
        }
    }
    return nullptr;
}

void add_client(int fd) {
    if (client_count == SIM_CONTROL_MAX_CLIENTS) {
        sim_reply_t reply = {};
        sim_reply_printf(&reply, "too many clients");
        send_reply(fd, false, &reply);
        close(fd);
        return;
    }
    // The descriptor closes by itself on exec. Whoever carries it over a re-execution has to clear
    // this flag first.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    clients[client_count++] = client_t{fd, {}, 0, false};
}

void drop_client(int index) {
    close(clients[index].fd);
    // The moved record takes its half-received line along. When the last entry is dropped, this
    // merely assigns it to itself.
    clients[index] = clients[--client_count];
}

void run_request(int fd, char *line) {
    pthread_mutex_lock(&command_mutex);
    // frozen is never cleared in this process, so a thread that gets here parks for good and the
    // request is neither run nor answered.
    if (frozen) {
        pthread_mutex_unlock(&command_mutex);
        for (;;) {
            pause(); // the process is about to be replaced or to end
        }
    }
    current_fd = fd;
    replied_now = false;
    sim_reply_t reply = {};
    bool ok = sim_control_execute(line, &reply);
    // A command that used sim_control_reply_now has been answered already; a second line would be
    // taken for the answer to the client's next request.
    if (!replied_now) {
        send_reply(fd, ok, &reply);
    }
    current_fd = -1;
    pthread_mutex_unlock(&command_mutex);
}

// Takes complete lines out of what a client sent. False when the client is gone.
bool read_client(client_t *client) {
    // A chunk may hold part of a line or several lines. The unfinished part stays in the client
    // record until a later call, and complete lines run one after another in the order sent.
    char chunk[512];
    ssize_t n = recv(client->fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        // Zero means the peer closed the connection; a last line without its newline is then
        // dropped unrun. An interrupted or empty read keeps the client.
        return n < 0 && (errno == EINTR || errno == EAGAIN);
    }
    for (ssize_t i = 0; i < n; i++) {
        char c = chunk[i];
        if (c == '\n') {
            if (client->discarding) {
                sim_reply_t reply = {};
                sim_reply_printf(&reply, "line longer than %zu bytes", max_line - 1);
                send_reply(client->fd, false, &reply);
            } else {
                client->line[client->length] = 0;
                run_request(client->fd, client->line);
            }
            client->length = 0;
            client->discarding = false;
        } else if (client->length + 1 >= max_line) {
            // At length 4095 only the place for the terminator is left, so the 4096th byte lands
            // here. The error is sent at the newline, which gives an overlong line exactly one
            // answer.
            client->discarding = true;
        } else if (!client->discarding) {
            client->line[client->length++] = c;
        }
    }
    return true;
}

// A request that was waiting on the board when it was reset: an advance goes on to its target,
// a settle settles again.
void finish_carried_wait(int fd, k_ticks_t until) {
    char line[64];
    if (sim_clock_mode() == SIM_CLOCK_MANUAL) {
        snprintf(line, sizeof line, "clock advance-to %lld", (long long)until);
    } else {
        snprintf(line, sizeof line, "clock settle");
    }
    // Going through run_request sets current_fd again, so the answer reaches the client that has
    // been waiting, and a wait begun by this command records that client for another reset.
    run_request(fd, line);
}

void *serve(void *arg) {
    sim_control_carry_t carry = *(sim_control_carry_t *)arg;
    free(arg);
    if (carry.waiting_fd >= 0) {
        finish_carried_wait(carry.waiting_fd, carry.waiting_until);
    }
    for (;;) {
        // Rebuilt each round because the client table changes. With a listener in slot 0, client i
        // sits at i + 1; without one, at i.
        pollfd fds[SIM_CONTROL_MAX_CLIENTS + 1];
        int count = 0;
        if (listen_fd >= 0) {
            fds[count++] = pollfd{listen_fd, POLLIN, 0};
        }
        for (int i = 0; i < client_count; i++) {
            fds[count++] = pollfd{clients[i].fd, POLLIN, 0};
        }
        if (poll(fds, (nfds_t)count, -1) < 0) {
            continue;
        }
        int base = listen_fd >= 0 ? 1 : 0;
        // Clients first, from the last, so that dropping one does not skip another.
        for (int i = client_count - 1; i >= 0; i--) {
            // Tests for any event, not just POLLIN: after a hang-up or error, recv in read_client
            // reports the end and the client is dropped.
            if (fds[base + i].revents != 0 && !read_client(&clients[i])) {
                drop_client(i);
            }
        }
        // Accepting comes last, since a new client has no slot in fds this round, and a place
        // freed just above can be used at once.
        if (listen_fd >= 0 && (fds[0].revents & POLLIN)) {
            int fd = accept(listen_fd, nullptr, nullptr);
            if (fd >= 0) {
                add_client(fd);
            }
        }
    }
    return nullptr;
}

} // namespace

void sim_reply_printf(sim_reply_t *reply, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Appends to what the reply holds and cuts off what does not fit. With length 3990 there is
    // room for 10: a 25-byte text adds 9 bytes, and length stops at 3999, on the terminating zero.
    size_t room = sizeof reply->text - reply->length;
    int n = vsnprintf(reply->text + reply->length, room, fmt, args);
    va_end(args);
    if (n > 0) {
        reply->length += (size_t)n < room ? (size_t)n : room - 1;
    }
}

bool sim_control_execute(char *line, sim_reply_t *reply) {
    char *words[max_words];
    int count = 0;
    char *save = nullptr;
    // Splits in place, so the words point into line and last only as long as it does. Runs of
    // blanks count as one separator, there is no quoting, and a carriage return before the newline
    // is ignored.
    for (char *word = strtok_r(line, " \t\r", &save); word != nullptr; word = strtok_r(nullptr, " \t\r", &save)) {
        if (count == max_words) {
            sim_reply_printf(reply, "too many words");
            return false;
        }
        words[count++] = word;
    }
    if (count == 0) {
        sim_reply_printf(reply, "empty request");
        return false;
    }
    const sim_command_t *command = find_command(words[0]);
    if (command == nullptr) {
        sim_reply_printf(reply, "unknown command %s (try help)", words[0]);
        return false;
    }
    return command->run(count, words, reply);
}

bool sim_control_run(char *line, sim_reply_t *reply) {
    pthread_mutex_lock(&command_mutex);
    if (frozen) {
        pthread_mutex_unlock(&command_mutex);
        for (;;) {
            pause();
        }
    }
    // No client waits for this answer.
    int client_fd = current_fd;
    bool client_replied = replied_now;
    // With no current client, an early reply sends nothing and a wait records nobody. The saved
    // pair is put back afterwards, because this may run inside a client's request or while one has
    // given the lock up to wait.
    current_fd = -1;
    bool ok = sim_control_execute(line, reply);
    current_fd = client_fd;
    replied_now = client_replied;
    pthread_mutex_unlock(&command_mutex);
    return ok;
}

bool sim_control_has_command(const char *name) { return find_command(name) != nullptr; }

void sim_control_foreach(void (*fn)(const sim_command_t *command, void *arg), void *arg) {
    const sim_command_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_commands);
    const sim_command_t *const *end = SIM_REGISTRY_END(lodestone_commands);
    for (const sim_command_t *const *at = begin; begin != nullptr && at < end; at++) {
        fn(*at, arg);
    }
}

bool sim_control_open(const char *where, sim_control_carry_t *carry, char *error, size_t error_size) {
    *carry = sim_control_carry_t{-1, {}, 0, -1, 0};
    if (strncmp(where, "fd:", 3) == 0) {
        char *end = nullptr;
        long fd = strtol(where + 3, &end, 10);
        // Refuses trailing text after the number and a descriptor that is not open. The channel
        // then has this single client and no listener.
        if (*end != 0 || fd < 0 || fcntl((int)fd, F_GETFD) < 0) {
            snprintf(error, error_size, "no open file descriptor in %s", where);
            return false;
        }
        carry->clients[carry->client_count++] = (int)fd;
        return true;
    }
    const char *path = strncmp(where, "unix:", 5) == 0 ? where + 5 : where;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero in sun_path, which the strcpy below relies
    // on.
    if (strlen(path) == 0 || strlen(path) >= sizeof address.sun_path) {
        snprintf(error, error_size, "bad socket path %s", path);
        return false;
    }
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat existing;
    // bind fails on a path that exists, so a leftover socket goes first. lstat does not follow a
    // symbolic link, so a link to a socket is left alone.
    if (lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        unlink(path); // a socket left by an earlier run; anything else is not ours to remove
    }
    if (fd < 0 || bind(fd, (sockaddr *)&address, sizeof address) != 0 || listen(fd, 8) != 0) {
        snprintf(error, error_size, "cannot listen on %s: %s", path, strerror(errno));
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    carry->listen_fd = fd;
    return true;
}

void sim_control_start(const sim_control_carry_t *carry) {
    listen_fd = carry->listen_fd;
    if (listen_fd >= 0) {
        fcntl(listen_fd, F_SETFD, FD_CLOEXEC);
    }
    for (int i = 0; i < carry->client_count; i++) {
        add_client(carry->clients[i]);
    }
    // The thread may read the record after the caller's is gone, so it gets a heap copy, which
    // serve frees. The globals are set before the thread starts, so it sees them complete.
    sim_control_carry_t *copy = (sim_control_carry_t *)malloc(sizeof *copy);
    *copy = *carry;
    sim_start_host_thread(serve, copy);
}

void sim_control_freeze(sim_control_carry_t *carry) {
    // Blocks until a running request ends or gives the lock up in sim_control_wait_begin.
    pthread_mutex_lock(&command_mutex); // kept: no request starts after this
    frozen = true;
    *carry = sim_control_carry_t{listen_fd, {}, 0, waiting_fd, waiting_until};
    for (int i = 0; i < client_count; i++) {
        carry->clients[carry->client_count++] = clients[i].fd;
    }
}

void sim_control_reply_now(bool ok, sim_reply_t *reply) {
    if (current_fd >= 0 && !replied_now) {
        send_reply(current_fd, ok, reply);
        replied_now = true;
    }
}

void sim_control_wait_begin(k_ticks_t until) {
    // Taken while the lock is still held; once it is released, another thread may change
    // current_fd.
    waiting_fd = current_fd;
    waiting_until = until;
    // Let a reset or power-off happen while the board is waited for.
    pthread_mutex_unlock(&command_mutex);
}

void sim_control_wait_end(void) {
    // The waiting pair is cleared only after the lock is held again, so a freeze during the wait
    // still finds the client. After such a freeze this call does not return to its command, and
    // the answer is left to the carried wait.
    pthread_mutex_lock(&command_mutex);
    if (frozen) {
        pthread_mutex_unlock(&command_mutex);
        for (;;) {
            pause();
        }
    }
    waiting_fd = -1;
}
