#include "platform/process.h"

#include "platform/system_message.h"
#include "platform/system_runner.h"

#include <windows.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

NativeString native_arg(const QString &text)
{
    return text.toStdWString();
}

namespace {

using Clock = std::chrono::steady_clock;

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

} // namespace

std::unique_ptr<LineStream>
ProcessRunner::stream(const Arguments &, const std::vector<QByteArray> &, StreamHandlers handlers)
{
    handlers.ended(windows_message(ERROR_NOT_SUPPORTED));
    return std::make_unique<LineStream>();
}

ProcessRunner &system_runner()
{
    static SystemRunner runner;
    return runner;
}

} // namespace platform
