#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace platform {

NativeArg native_arg(const QString &text)
{
#ifdef _WIN32
    return text.toStdWString();
#else
    return text.toStdString();
#endif
}

namespace {

using Clock = std::chrono::steady_clock;

// The system's text for an errno value. Runs on worker threads: std::strerror may share one
// buffer between threads, the error category's message does not.
QString system_message(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

#ifndef _WIN32

std::vector<char *> argv_of(const Arguments &arguments)
{
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts the program with those file actions and flags; the pid, or the system's error.
int spawn(const Arguments &arguments, posix_spawn_file_actions_t *actions, short flags, pid_t *pid)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, flags);
    if (flags & POSIX_SPAWN_SETPGROUP)
        posix_spawnattr_setpgroup(&attributes, 0);
    auto argv = argv_of(arguments);
    const int spawned = posix_spawnp(pid, argv[0], actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

class Pipe
{
public:
    int fds[2] = {-1, -1};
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

class SystemRunner final : public ProcessRunner
{
public:
    RunResult run(const Arguments &arguments, std::chrono::milliseconds limit) override
    {
        RunResult result;
        if (arguments.empty()) {
            result.outcome = RunResult::Outcome::FailedToStart;
            result.error = system_message(EINVAL);
            return result;
        }
        Pipe out, err;
        if (!out.open() || !err.open()) {
            result.outcome = RunResult::Outcome::FailedToStart;
            result.error = system_message(errno);
            return result;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
        pid_t pid = -1;
        const int spawned = spawn(arguments, &actions, POSIX_SPAWN_SETPGROUP, &pid);
        if (spawned != 0) {
            result.outcome = RunResult::Outcome::FailedToStart;
            result.error = system_message(spawned);
            return result;
        }
        out.close_end(1);
        err.close_end(1);

        const auto deadline = Clock::now() + limit;
        pollfd fds[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
        QByteArray *sinks[2] = {&result.out, &result.err};
        int open_streams = 2;
        bool expired = false;
        char buffer[65536];
        while (open_streams > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                expired = true;
                break;
            }
            const int ready = poll(fds, 2, int(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    const qsizetype room = OUTPUT_LIMIT - sinks[i]->size();
                    sinks[i]->append(buffer, std::min<qsizetype>(room, n));
                } else if (n == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    --open_streams;
                }
            }
        }

        int status = 0;
        while (!expired) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return result;
            }
            if (done < 0 && errno != EINTR)
                return result;
            if (Clock::now() >= deadline)
                expired = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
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
};

#else
#error "The Windows process runner is not part of this build."
#endif

SystemRunner system_runner;
std::atomic<ProcessRunner *> installed{nullptr};

} // namespace

ProcessRunner &processes()
{
    ProcessRunner *runner = installed.load();
    return runner ? *runner : system_runner;
}

void set_processes(ProcessRunner *runner)
{
    installed.store(runner);
}

} // namespace platform
