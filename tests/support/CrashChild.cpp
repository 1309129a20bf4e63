/*
 * Runs a child of the crash protocol in its own process and drives it from this one. startChild
 * forks and puts the child's standard streams on pipes. drive reads the child's output line by
 * line, answers each line with a one-byte go-ahead and, at the drawn point, kills the child with
 * SIGKILL. Standard error is only collected. Both entry points share drive and differ only in what
 * the forked child runs: an exec'd program, or a function of this process.
 */
#include "support/CrashChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace {
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Starts the child with its standard output, error and input on pipes.
// `inChild` runs in the child once its descriptors are in place and never returns.
pid_t startChild(const std::function<void()>& inChild, int& out, int& err, int& in)
{
    int o[2], e[2], i[2];
    if (pipe(o) != 0 || pipe(e) != 0 || pipe(i) != 0)
        throw std::runtime_error("pipe");
    // Flushing before the fork keeps output buffered in this process from being written twice,
    // once by each copy.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // In the child the pipe ends become its standard streams; closing all six originals
        // afterwards leaves the child only these three descriptors.
        dup2(o[1], STDOUT_FILENO);
        dup2(e[1], STDERR_FILENO);
        dup2(i[0], STDIN_FILENO);
        for (int fd : {o[0], o[1], e[0], e[1], i[0], i[1]})
            ::close(fd);
        inChild();
        // Reached only if inChild returns, for instance when execv fails; _exit skips exit
        // handlers and stdio buffers inherited from the parent.
        _exit(127);
    }
    ::close(o[1]);
    ::close(e[1]);
    ::close(i[0]);
    out = o[0];
    err = e[0];
    in = i[1];
    // The child may die while we write its go-ahead; that is no reason to die with it.
    std::signal(SIGPIPE, SIG_IGN);
    return pid;
}

CrashRun drive(pid_t pid, int out, int err, int in, std::optional<int> killAt, std::mt19937& random, int pauseMicros)
{
    CrashRun run;
    QByteArray pending;
    // With killAt 2, the go-ahead for "begin" makes this 0 and units 1 and 2 make it 1 and 2. The
    // kill follows the go-ahead for unit 2, so the child dies while working on unit 3.
    int letThrough = -1;  // go-aheads given after "begin"
    bool killSent = false;
    auto goAhead = [&] {
        const char go = 'g';
        while (write(in, &go, 1) < 0 && errno == EINTR) {
        }
    };
    auto handleLine = [&](const QByteArray& raw) {
        const QString line = QString::fromUtf8(raw.trimmed());
        if (line.isEmpty())
            return;
        if (!run.begun && line == QLatin1String("begin"))
            run.begun = true;
        else
            run.units << line;
        // A line read after the kill was written before it: it counts, but gets no go-ahead.
        if (killSent)
            return;
        goAhead();
        ++letThrough;
        if (killAt && run.begun && letThrough >= *killAt) {
            std::uniform_int_distribution<int> pause(0, std::max(0, pauseMicros));
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            kill(pid, SIGKILL);
            killSent = true;
        }
    };

    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    // Reads until both stdout and stderr have closed; poll waits without a timeout for as long as
    // the child lives.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buf[4096];
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A read of 0 or an error ends that stream, and its slot becomes -1, which poll
            // ignores.
            const ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n <= 0) {
                closeFd(fds[k].fd);
                fds[k].fd = -1;
                continue;
            }
            if (k == 1) {
                run.err.append(buf, int(n));
                continue;
            }
            pending.append(buf, int(n));
            // Lines can arrive split across reads, so only complete lines are handled and the
            // remainder waits in pending.
            for (int nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
                handleLine(pending.left(nl));
                pending.remove(0, nl + 1);
            }
        }
    }
    // Whatever the child left unterminated still counts as its report.
    handleLine(pending);
    closeFd(in);
    int status = 0;
    // Reaps the child, retrying whenever a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Counts as killed only if we sent the kill and the child died of SIGKILL. A child that died
    // of another signal is neither killed nor exited.
    run.killed = killSent && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        run.exitedOk = run.exitCode == 0;
    }
    return run;
}
}  // namespace

CrashRun RunCrashChild(const std::vector<std::string>& argv, std::optional<int> killAt, std::mt19937& random, int pauseMicros)
{
    int out = -1, err = -1, in = -1;
    const pid_t pid = startChild(
        [&argv] {
            // execv wants a null-terminated array of non-const char pointers; argv's strings
            // outlive the call because execv either replaces the process or returns.
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
        },
        out, err, in);
    return drive(pid, out, err, in, killAt, random, pauseMicros);
}

CrashRun RunForkedCrashChild(const std::function<int()>& work, std::optional<int> killAt, std::mt19937& random, int pauseMicros)
{
    int out = -1, err = -1, in = -1;
    const pid_t pid = startChild(
        [&work] {
            // 4 is the exit code when work throws; stdout is flushed by hand because _exit does
            // not flush stdio buffers.
            int code = 4;
            try {
                code = work();
            } catch (...) {
            }
            std::fflush(stdout);
            _exit(code);
        },
        out, err, in);
    return drive(pid, out, err, in, killAt, random, pauseMicros);
}
