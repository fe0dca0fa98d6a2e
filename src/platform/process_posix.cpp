/*
 * Starts programs with posix_spawnp and collects their output through pipes. A captured run and a
 * line stream share the same path: spawn_into starts the child in its own group, read_streams
 * empties both pipes, and the child is then reaped. run does this on the caller's thread against a
 * deadline; PosixLineStream does it on a reader thread without one. A detached program has no
 * pipes and only a background thread that reaps it.
 */
#include "platform/process.h"

#include "platform/system_runner.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char **environ;

namespace platform {

NativeString native_arg(const QString &text)
{
    return text.toStdString();
}

namespace {

using Clock = std::chrono::steady_clock;

// The system's text for an errno value. Runs on worker threads: std::strerror may share one
// buffer between threads, the error category's message does not.
QString system_message(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

// The pointers borrow the strings of `arguments`, which must outlive the result. The closing null
// is how the system finds the end of the list.
std::vector<char *> argv_of(const Arguments &arguments)
{
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts the program with those file actions and flags; the pid, or the system's error.
int spawn(const Arguments &arguments, posix_spawn_file_actions_t *actions, short flags, pid_t *pid,
          char *const *environment = environ)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, flags);
    // Group 0 means a new group numbered like the child's pid; kill(-pid) relies on that to reach
    // the program's own children.
    if (flags & POSIX_SPAWN_SETPGROUP)
        posix_spawnattr_setpgroup(&attributes, 0);
    auto argv = argv_of(arguments);
    // Looks the name up in PATH when it holds no slash. The error is the return value, not errno.
    const int spawned = posix_spawnp(pid, argv[0], actions, &attributes, argv.data(), environment);
    // Ends the caller's file actions whether or not the start worked, so callers must not use or
    // destroy them again.
    posix_spawn_file_actions_destroy(actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

// Owns both ends, 0 for reading and 1 for writing; -1 marks an end that is closed or handed over.
class Pipe
{
public:
    int fds[2] = {-1, -1};
    // Close-on-exec keeps a program started meanwhile by another thread from inheriting an end and
    // delaying the end of the stream. The copies dup2 makes in the child lose the flag and stay
    // open.
    bool open() { return pipe2(fds, O_CLOEXEC) == 0; }
    void close_end(int i)
    {
        if (fds[i] >= 0)
            ::close(fds[i]);
        fds[i] = -1;
    }
    ~Pipe()
    {
        close_end(0);
        close_end(1);
    }
};

// Our environment with `added` ("NAME=value") in place of any variable of the same name.
std::vector<std::string> environment_with(const std::vector<QByteArray> &added)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        const std::size_t name_length = equals ? std::size_t(equals - *entry) : std::strlen(*entry);
        // For "PATH=/bin" the name length is 4: "PATH=/x" has its "=" at index 4 and replaces it,
        // "PATHS=/x" has an "S" there and does not. The size test comes first to keep the index in
        // range.
        const bool replaced = std::any_of(added.begin(), added.end(), [&](const QByteArray &a) {
            return a.size() > qsizetype(name_length) && a[qsizetype(name_length)] == '=' &&
                   std::strncmp(a.constData(), *entry, name_length) == 0;
        });
        if (!replaced)
            result.emplace_back(*entry);
    }
    for (const auto &a : added)
        result.emplace_back(a.constData(), std::size_t(a.size()));
    return result;
}

// Starts the program with its input from /dev/null and its output and error streams into the
// write ends of the two pipes, in a process group of its own; our copies of those ends are then
// closed. 0, or the system's error.
int spawn_into(const Arguments &arguments, Pipe &out, Pipe &err, pid_t *pid,
               char *const *environment = environ)
{
    if (arguments.empty())
        return EINVAL;
    if (!out.open() || !err.open())
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
    const int spawned = spawn(arguments, &actions, POSIX_SPAWN_SETPGROUP, pid, environment);
    // Closed even after a failed start. While we held a write end, the reader would never see the
    // end of the stream.
    out.close_end(1);
    err.close_end(1);
    return spawned;
}

// Reads the two streams of a child until both end, handing each block read to `take` (0 the
// output, 1 the error stream). `wait_ms` gives how long the next wait may last (-1: no limit),
// or 0 once the time is up: the reading then stops and the answer is false.
bool read_streams(int out_fd, int err_fd, const std::function<int()> &wait_ms,
                  const std::function<void(int stream, const char *bytes, qsizetype size)> &take)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_streams = 2;
    char buffer[65536];
    while (open_streams > 0) {
        // Asked again before every wait, so a deadline holds even when output never pauses.
        const int wait = wait_ms();
        if (wait == 0)
            return false;
        if (poll(fds, 2, wait) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, since bytes may still sit in the pipe; only a read of 0 marks
            // the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                take(i, buffer, qsizetype(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so the other stream goes on alone. The
                // descriptor itself stays open here: the caller closes it.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    return true;
}

class PosixLineStream final : public LineStream
{
public:
    PosixLineStream(const Arguments &arguments, const std::vector<QByteArray> &environment,
                    StreamHandlers handlers)
        : handlers(std::move(handlers))
    {
        // Owns the text that `envp` points into, so it must live until the program is started.
        auto variables = environment_with(environment);
        std::vector<char *> envp;
        for (auto &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        Pipe out, err;
        const int spawned = spawn_into(arguments, out, err, &pid, envp.data());
        if (spawned != 0) {
            pid = -1;
            // Runs on the constructing thread, before the caller has the stream. `this->` is
            // needed: the parameter of the same name has been moved from.
            this->handlers.ended(system_message(spawned));
            return;
        }
        // The lambda copies the descriptors before they are cleared below; cleared, they are left
        // alone by the pipes' destructors.
        reader = std::thread(
            [this, out_fd = out.fds[0], err_fd = err.fds[0]] { read_until_end(out_fd, err_fd); });
        out.fds[0] = err.fds[0] = -1; // the reader closes them
    }

    ~PosixLineStream() override
    {
        if (pid < 0)
            return;
        // Set before the kill, so that output cut short by it is not reported as lines or as an
        // ordinary end.
        stopping.store(true);
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        // The thread uses the members and must end before they go. A handler must therefore not
        // destroy its own stream, as the thread would be joining itself.
        reader.join();
    }

private:
    void read_until_end(int out_fd, int err_fd)
    {
        // Index 0 holds the unfinished last line, index 1 the error text kept for `ended`.
        QByteArray pending[2];
        read_streams(
            out_fd, err_fd, [] { return -1; },
            [this, &pending](int stream, const char *bytes, qsizetype size) {
                pending[stream].append(bytes, size);
                // Bounds the memory when no line end comes: beyond OUTPUT_LIMIT the held text is
                // dropped and collecting starts anew.
                if (pending[stream].size() > OUTPUT_LIMIT)
                    pending[stream].clear();
                if (stream == 0)
                    hand_over_lines(pending[0]);
            });
        ::close(out_fd);
        ::close(err_fd);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A last line without a line end is still delivered, and before `ended`.
        if (!pending[0].isEmpty() && !stopping.load())
            handlers.line(pending[0]);
        if (!stopping.load())
            handlers.ended(QString::fromLocal8Bit(pending[1]).trimmed());
    }

    // From "ab\r\ncd" it hands over "ab" and leaves "cd" for the next block. The handled part is
    // removed once, after the loop, rather than line by line.
    void hand_over_lines(QByteArray &pending)
    {
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
            QByteArray line = pending.mid(start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            if (!stopping.load())
                handlers.line(line);
        }
        pending.remove(0, start);
    }

    StreamHandlers handlers;
    pid_t pid = -1;
    std::atomic<bool> stopping{false};
    std::thread reader;
};

// Waits for the child to end until `deadline`, and keeps its exit code: false when the time ran
// out first.
bool reaped(pid_t pid, Clock::time_point deadline, RunResult &result)
{
    int status = 0;
    for (;;) {
        // Asked before the clock is checked, so a child that has already ended counts even when no
        // time is left.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A program ended by a signal has no exit code and keeps -1.
            result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        // There is no child left to wait for; the exit code stays -1.
        if (done < 0 && errno != EINTR)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class SystemRunner final : public ProcessRunner
{
public:
    RunResult run(const Arguments &arguments, std::chrono::milliseconds limit) override
    {
        RunResult result;
        Pipe out, err;
        pid_t pid = -1;
        const int spawned = spawn_into(arguments, out, err, &pid);
        if (spawned != 0) {
            result.outcome = RunResult::Outcome::FailedToStart;
            result.error = system_message(spawned);
            return result;
        }
        const auto deadline = Clock::now() + limit;
        const auto wait_ms = [deadline] {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Less than a whole millisecond left is cut to 0, which read_streams takes as time up.
            // The cap of 1000 keeps the value within int; a longer limit is simply waited out in
            // several rounds.
            return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), 1000));
        };
        QByteArray *sinks[2] = {&result.out, &result.err};
        const bool read =
            read_streams(out.fds[0], err.fds[0], wait_ms,
                         [&sinks](int stream, const char *bytes, qsizetype size) {
                             // Once the room is 0 nothing is appended, but the reading goes on so
                             // that the child does not block on a full pipe.
                             const qsizetype room = OUTPUT_LIMIT - sinks[stream]->size();
                             sinks[stream]->append(bytes, std::min<qsizetype>(room, size));
                         });
        // The end of the streams is not the end of the program, which may close them and run on;
        // reaped gives it the remaining time. Conversely, a child it left behind with a stream
        // open keeps the reading going up to the deadline.
        if (read && reaped(pid, deadline, result))
            return result;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        int status = 0;
        // Without this wait the killed child would stay a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.outcome = RunResult::Outcome::TimedOut;
        return result;
    }

    std::optional<QString> start_detached(const Arguments &arguments) override
    {
        if (arguments.empty())
            return system_message(EINVAL);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // A session of its own detaches the program from our terminal and process group.
        const int spawned = spawn(arguments, &actions, POSIX_SPAWN_SETSID, &pid);
        if (spawned != 0)
            return system_message(spawned);
        // Reaped in the background so that it leaves no zombie; nobody waits for it.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return std::nullopt;
    }

    std::unique_ptr<LineStream> stream(const Arguments &arguments,
                                       const std::vector<QByteArray> &environment,
                                       StreamHandlers handlers) override
    {
        return std::make_unique<PosixLineStream>(arguments, environment, std::move(handlers));
    }
};

} // namespace

std::unique_ptr<LineStream>
ProcessRunner::stream(const Arguments &, const std::vector<QByteArray> &, StreamHandlers handlers)
{
    // Called before the return, on the caller's thread. The stream returned is inert but not null.
    handlers.ended(system_message(ENOTSUP));
    return std::make_unique<LineStream>();
}

ProcessRunner &system_runner()
{
    // Created on first use; the language makes that safe when several threads arrive at once.
    static SystemRunner runner;
    return runner;
}

} // namespace platform
