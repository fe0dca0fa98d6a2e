// A second copy of the program as far as the data files go: the store tests start it to write
// the history from another process.
//   history_writer ROOT LABEL COUNT [--wait]   adds COUNT entries "LABEL-i" (0: until killed);
//                                              --wait: starts on a line read from stdin
//   history_writer ROOT --hold        holds the history's lock file until killed
#include "store/app_paths.h"
#include "store/history.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    init_paths(std::filesystem::path(argv[1]));
    const QString label = QString::fromUtf8(argv[2]);
    try {
        if (label == QStringLiteral("--hold")) {
            const store::DataFileLock held(HISTORY_FILE);
            std::puts("held");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
        std::puts("ready");
        std::fflush(stdout);
        if (argc > 4 && std::string_view(argv[4]) == "--wait") {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 2;
        }
        const auto detail = [&label](long i) {
            return (label + QLatin1Char('-') + QString::number(i)).toStdString();
        };
        for (long i = 0; count == 0 || i < count; ++i) {
            add_history(QStringLiteral("Ping"), QString::fromStdString(detail(i)));
            if (count == 0)
                continue;
            // Right after its addition, the file holds it and this copy's one before: another
            // copy's write in between lost neither.
            bool found_new = false, found_previous = i == 0;
            for (const auto &entry : load_history()) {
                const std::string text = entry.value("detail", std::string());
                found_new = found_new || text == detail(i);
                found_previous = found_previous || text == detail(i - 1);
            }
            if (!found_new || !found_previous) {
                std::fprintf(stderr, "entry %ld or the one before is missing\n", i);
                return 3;
            }
        }
    } catch (const store::StoreError &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
