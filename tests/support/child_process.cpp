// Child-process runner for tests of behaviour that ends the process: the
// POSIX backend forks (child_process_win32.cpp has the Windows one).
#include "child_process.hpp"

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tvkrmd::test {
namespace {

// Runs a function or a program in a forked child and reports its output and how it ended.
// run_in_child and run_program both create three pipes, flush stdio and fork; the child wires up
// its ends in setup_child_side, while the parent enters collect, which serves all three streams
// from one poll loop and then reaps the child. Index 0 of each pair is the read end and 1 the
// write end, so the child uses in[0], out[1] and err[1] and the parent the other three.
struct Pipes {
    int in[2], out[2], err[2];
};

void setup_child_side(const Pipes &p, const ChildOptions &options) {
    dup2(p.in[0], 0);
    dup2(p.out[1], 1);
    dup2(p.err[1], 2);
    // The child must drop in[1] in particular: while it held a write end of its own stdin, it
    // would never read end of file there.
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]}) close(fd);
    for (const auto &name : options.unset_env) unsetenv(name.c_str());
    for (const auto &[name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(121);
}

// Feeds stdin and drains stdout/stderr until both close, then reaps the child.
ChildResult collect(pid_t pid, Pipes &p, const ChildOptions &options) {
    // The parent's copies of the child's ends must go, or reads of out and err would not report
    // end of file after the child exits.
    close(p.in[0]);
    close(p.out[1]);
    close(p.err[1]);
    ChildResult result;
    size_t fed = 0;
    int in_fd = p.in[1];
    if (options.stdin_text.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // A blocking write of more text than the pipe holds could stall the parent while the child
        // waits for its own output to be drained.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    int open_fds = 2;
    time_t deadline = time(nullptr) + options.timeout_seconds;
    bool out_open = true, err_open = true;
    while (open_fds > 0) {
        struct pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {p.out[0], POLLIN, 0};
        if (err_open) fds[n++] = {p.err[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        // Waking at least once a second lets the deadline be checked even when the child is
        // silent.
        int r = poll(fds, n, 1000);
        if (time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        if (r <= 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, options.stdin_text.data() + fed, options.stdin_text.size() - fed);
                if (w > 0) fed += static_cast<size_t>(w);
                if (w < 0 || fed == options.stdin_text.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            bool is_out = fds[i].fd == p.out[0];
            // Zero means end of file; a read error closes the stream in the same way.
            if (got > 0) {
                (is_out ? result.out : result.err).append(buf, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                (is_out ? out_open : err_open) = false;
                --open_fds;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_open) close(p.out[0]);
    if (err_open) close(p.err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

bool make_pipes(Pipes &p) {
    return pipe(p.in) == 0 && pipe(p.out) == 0 && pipe(p.err) == 0;
}

}  // namespace

ChildResult run_in_child(const std::function<void()> &body, const ChildOptions &options) {
    Pipes p{};
    if (!make_pipes(p)) return {};
    // Text still buffered at the fork would be copied into the child and written a second time
    // from there.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        signal(SIGPIPE, SIG_IGN);
        setup_child_side(p, options);
        body();
        // _exit does not flush stdio, so what the body printed must be pushed out first.
        fflush(nullptr);
        _exit(0);
    }
    return collect(pid, p, options);
}

ChildResult run_program(const std::vector<std::string> &argv, const ChildOptions &options) {
    Pipes p{};
    if (!make_pipes(p)) return {};
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        setup_child_side(p, options);
        execv(args[0], args.data());
        // Reached only when execv fails, since a successful call does not return.
        _exit(127);
    }
    return collect(pid, p, options);
}

}  // namespace tvkrmd::test
#endif
