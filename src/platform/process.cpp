#include "platform/process.h"

#include "platform/system_message.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace platform {

NativeString native_arg(const QString &text)
{
#ifdef _WIN32
    return text.toStdWString();
#else
    return text.toStdString();
#endif
}

namespace {

using Clock = std::chrono::steady_clock;

#ifndef _WIN32

// The system's text for an errno value. Runs on worker threads: std::strerror may share one
// buffer between threads, the error category's message does not.
QString system_message(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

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
    if (flags & POSIX_SPAWN_SETPGROUP)
        posix_spawnattr_setpgroup(&attributes, 0);
    auto argv = argv_of(arguments);
    const int spawned = posix_spawnp(pid, argv[0], actions, &attributes, argv.data(), environment);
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

// Our environment with `added` ("NAME=value") in place of any variable of the same name.
std::vector<std::string> environment_with(const std::vector<QByteArray> &added)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        const std::size_t name_length = equals ? std::size_t(equals - *entry) : std::strlen(*entry);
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
        const int wait = wait_ms();
        if (wait == 0)
            return false;
        if (poll(fds, 2, wait) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                take(i, buffer, qsizetype(n));
            } else if (n == 0 || errno != EINTR) {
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
        auto variables = environment_with(environment);
        std::vector<char *> envp;
        for (auto &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        Pipe out, err;
        const int spawned = spawn_into(arguments, out, err, &pid, envp.data());
        if (spawned != 0) {
            pid = -1;
            this->handlers.ended(system_message(spawned));
            return;
        }
        reader = std::thread(
            [this, out_fd = out.fds[0], err_fd = err.fds[0]] { read_until_end(out_fd, err_fd); });
        out.fds[0] = err.fds[0] = -1; // the reader closes them
    }

    ~PosixLineStream() override
    {
        if (pid < 0)
            return;
        stopping.store(true);
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        reader.join();
    }

private:
    void read_until_end(int out_fd, int err_fd)
    {
        QByteArray pending[2];
        read_streams(
            out_fd, err_fd, [] { return -1; },
            [this, &pending](int stream, const char *bytes, qsizetype size) {
                pending[stream].append(bytes, size);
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
        if (!pending[0].isEmpty() && !stopping.load())
            handlers.line(pending[0]);
        if (!stopping.load())
            handlers.ended(QString::fromLocal8Bit(pending[1]).trimmed());
    }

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
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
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
            return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), 1000));
        };
        QByteArray *sinks[2] = {&result.out, &result.err};
        const bool read =
            read_streams(out.fds[0], err.fds[0], wait_ms,
                         [&sinks](int stream, const char *bytes, qsizetype size) {
                             const qsizetype room = OUTPUT_LIMIT - sinks[stream]->size();
                             sinks[stream]->append(bytes, std::min<qsizetype>(room, size));
                         });
        if (read && reaped(pid, deadline, result))
            return result;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        int status = 0;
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

    std::unique_ptr<LineStream> stream(const Arguments &arguments,
                                       const std::vector<QByteArray> &environment,
                                       StreamHandlers handlers) override
    {
        return std::make_unique<PosixLineStream>(arguments, environment, std::move(handlers));
    }
};

#else

QString system_message(DWORD error)
{
    const QString message = windows_message(int(error));
    return message.isEmpty() ? QStringLiteral("erreur %1").arg(error) : message;
}

// Owns one handle; INVALID_HANDLE_VALUE and null both mean none.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    HANDLE *receive()
    {
        reset();
        return &handle_;
    }
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    explicit operator bool() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr)
    {
        if (*this)
            CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

std::wstring command_line_of(const Arguments &arguments)
{
    QStringList texts;
    for (const NativeString &argument : arguments)
        texts.append(QString::fromStdWString(argument));
    return windows_command_line(texts).toStdWString();
}

// The handles the child inherits, and only those: a program started at the same time by
// another thread must not keep our pipes open.
class InheritedHandles
{
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        initialised_ = true;
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                      handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            list_ = list;
    }
    InheritedHandles(const InheritedHandles &) = delete;
    InheritedHandles &operator=(const InheritedHandles &) = delete;
    ~InheritedHandles()
    {
        if (initialised_)
            DeleteProcThreadAttributeList(
                reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }
    // Null when the system refused the list: the child then inherits every inheritable handle.
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    bool initialised_ = false;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Reads one pipe to its end on a thread of its own, keeping at most OUTPUT_LIMIT bytes; the
// two readers together keep a child that fills one pipe while we wait on the other from
// blocking.
class PipeReader
{
public:
    PipeReader(HANDLE pipe, QByteArray &sink, std::mutex &mutex, std::condition_variable &ended,
               int &running)
        : pipe_(pipe)
    {
        thread_ = std::thread([this, &sink, &mutex, &ended, &running] {
            char buffer[65536];
            DWORD n = 0;
            while (ReadFile(pipe_.get(), buffer, DWORD(sizeof buffer), &n, nullptr) && n > 0) {
                const qsizetype room = OUTPUT_LIMIT - sink.size();
                if (room > 0)
                    sink.append(buffer, std::min<qsizetype>(room, qsizetype(n)));
            }
            std::lock_guard lock(mutex);
            --running;
            ended.notify_all();
        });
    }
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;
    ~PipeReader() { thread_.join(); }

private:
    Handle pipe_;
    std::thread thread_;
};

bool create_pipe(Handle &read_end, Handle &write_end)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(read_end.receive(), write_end.receive(), &inheritable, 0))
        return false;
    // Only the child's end is inherited.
    return SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
}

RunResult failed_to_start(DWORD error)
{
    RunResult result;
    result.outcome = RunResult::Outcome::FailedToStart;
    result.error = system_message(error);
    return result;
}

// A job whose processes all end when its last handle closes; null on failure.
HANDLE kill_on_close_job()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

// Starts the program suspended, without a window, with those three handles as its standard
// streams and no other handle of ours.
bool start_suspended(const Arguments &arguments, HANDLE input, HANDLE output, HANDLE error,
                     PROCESS_INFORMATION &started)
{
    InheritedHandles inherited({input, output, error});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = inherited.list();
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (inherited.list())
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    std::wstring line = command_line_of(arguments);
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup.StartupInfo, &started);
}

// Reads both streams into `result` until the process and every holder of the streams have
// ended, or until `deadline`, when the whole job is ended: false then.
bool collect(Handle &out_read, Handle &err_read, HANDLE process, HANDLE job,
             Clock::time_point deadline, RunResult &result)
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 2;
    bool finished = false;
    PipeReader out(out_read.release(), result.out, mutex, ended, running);
    PipeReader err(err_read.release(), result.err, mutex, ended, running);

    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const DWORD wait = WaitForSingleObject(process, DWORD(std::max<long long>(0, left.count())));
    if (wait == WAIT_OBJECT_0) {
        // A process left behind by the program may still hold the streams open: it gets what
        // remains of the time.
        std::unique_lock lock(mutex);
        finished = ended.wait_until(lock, deadline, [&] { return running == 0; });
    }
    if (!finished) {
        TerminateJobObject(job, 1);
        WaitForSingleObject(process, INFINITE);
    }
    return finished; // the readers end with the last holder of the streams
}

class SystemRunner final : public ProcessRunner
{
public:
    RunResult run(const Arguments &arguments, std::chrono::milliseconds limit) override
    {
        if (arguments.empty())
            return failed_to_start(ERROR_INVALID_PARAMETER);
        Handle out_read, out_write, err_read, err_write;
        if (!create_pipe(out_read, out_write) || !create_pipe(err_read, err_write))
            return failed_to_start(GetLastError());
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr));
        if (!input)
            return failed_to_start(GetLastError());

        // The whole tree of the program lives in the job, and goes with it: the time limit
        // ends every process the program started, and so does our own end.
        Handle job(kill_on_close_job());
        if (!job)
            return failed_to_start(GetLastError());
        PROCESS_INFORMATION started{};
        if (!start_suspended(arguments, input.get(), out_write.get(), err_write.get(), started))
            return failed_to_start(GetLastError());
        Handle process(started.hProcess);
        Handle thread(started.hThread);
        if (!AssignProcessToJobObject(job.get(), process.get())) {
            const DWORD error = GetLastError();
            TerminateProcess(process.get(), 1);
            return failed_to_start(error);
        }
        ResumeThread(thread.get());
        // Our copies of the child's ends: once the tree has closed its own, the readers see
        // the end of the streams.
        input.reset();
        out_write.reset();
        err_write.reset();

        RunResult result;
        if (!collect(out_read, err_read, process.get(), job.get(), Clock::now() + limit, result)) {
            result.outcome = RunResult::Outcome::TimedOut;
            return result;
        }
        DWORD code = 0;
        if (GetExitCodeProcess(process.get(), &code))
            result.exit_code = int(code);
        return result;
    }

    std::optional<QString> start_detached(const Arguments &arguments) override
    {
        if (arguments.empty())
            return system_message(ERROR_INVALID_PARAMETER);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = command_line_of(arguments);
        PROCESS_INFORMATION started{};
        // Nothing inherited, no console window of its own (a console program it starts opens
        // its own), and outside our process group.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP |
                                CREATE_UNICODE_ENVIRONMENT,
                            nullptr, nullptr, &startup, &started))
            return system_message(GetLastError());
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return std::nullopt;
    }
};

#endif

SystemRunner system_runner;
std::atomic<ProcessRunner *> installed{nullptr};

} // namespace

std::unique_ptr<LineStream>
ProcessRunner::stream(const Arguments &, const std::vector<QByteArray> &, StreamHandlers handlers)
{
#ifdef _WIN32
    handlers.ended(windows_message(ERROR_NOT_SUPPORTED));
#else
    handlers.ended(system_message(ENOTSUP));
#endif
    return std::make_unique<LineStream>();
}

QString windows_command_line(const QStringList &arguments)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v'; };
    QString line;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (index > 0)
            line += u' ';
        const bool has_blank = std::any_of(argument.begin(), argument.end(), blank);
        if (index == 0) {
            // The program name ends at the next quote or blank and knows no escapes.
            if (has_blank || argument.isEmpty())
                line += u'"' + argument + u'"';
            else
                line += argument;
            continue;
        }
        const bool after_comma = arguments[index - 1].endsWith(u',');
        if (!argument.isEmpty() && !has_blank && !argument.contains(u'"') && !after_comma) {
            line += argument;
            continue;
        }
        line += u'"';
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are literal unless a quote follows them.
            if (c == u'"')
                line += QString(backslashes * 2 + 1, u'\\');
            else
                line += QString(backslashes, u'\\');
            backslashes = 0;
            line += c;
        }
        line += QString(backslashes * 2, u'\\');
        line += u'"';
    }
    return line;
}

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
