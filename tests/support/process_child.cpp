// A small program for the process runner's tests, started by them with a command:
//   args A B …   writes each argument, as the system gave it, in UTF-8 on its own line
//   streams N    writes "out" to the standard output and "err" to the standard error, exits N
//   flood N      writes N bytes to each stream, alternating, then exits 0
//   sleep        waits a minute
//   tree FILE    starts itself with "sleep", the streams inherited, writes that copy's process
//                id to FILE, then waits a minute
//   touch FILE   creates FILE and exits
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace {

std::vector<std::string> arguments(int argc, char **argv)
{
#ifdef _WIN32
    // The wide command line, read as every Windows program reads it.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(std::size_t(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        result.push_back(text);
    }
    LocalFree(wide);
    return result;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

void wait_a_minute()
{
    std::this_thread::sleep_for(std::chrono::minutes(1));
}

// The process id of the started copy, 0 when it could not start.
unsigned long start_sleeping_copy()
{
#ifdef _WIN32
    wchar_t self[32768];
    GetModuleFileNameW(nullptr, self, 32768);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started))
        return 0;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return started.dwProcessId;
#else
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 0;
    char sleep[] = "sleep";
    char *argv[] = {self, sleep, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return 0;
    return static_cast<unsigned long>(pid);
#endif
}

// A file named in UTF-8, opened for writing.
std::ofstream output(const std::string &name)
{
#ifdef _WIN32
    const int size = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), size);
    return std::ofstream(std::filesystem::path(wide.c_str()));
#else
    return std::ofstream(name);
#endif
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Bytes as written: no line end translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    if (args.size() < 2)
        return 100;
    const std::string &command = args[1];
    if (command == "args") {
        for (std::size_t i = 2; i < args.size(); ++i)
            std::printf("%s\n", args[i].c_str());
        return 0;
    }
    if (command == "streams" && args.size() == 3) {
        std::fputs("out", stdout);
        std::fputs("err", stderr);
        return std::atoi(args[2].c_str());
    }
    if (command == "flood" && args.size() == 3) {
        const long long total = std::atoll(args[2].c_str());
        const std::string block(4096, 'x');
        for (long long written = 0; written < total;
             written += static_cast<long long>(block.size())) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            std::fwrite(block.data(), 1, block.size(), stderr);
        }
        return 0;
    }
    if (command == "sleep") {
        wait_a_minute();
        return 0;
    }
    if (command == "tree" && args.size() == 3) {
        const unsigned long copy = start_sleeping_copy();
        {
            std::ofstream file = output(args[2]);
            file << copy;
        }
        wait_a_minute();
        return 0;
    }
    if (command == "touch" && args.size() == 3) {
        const std::ofstream file = output(args[2]);
        return file ? 0 : 1;
    }
    return 100;
}
