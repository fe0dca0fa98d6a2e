// Batch rename of 10,000 files in one folder: the window's "Renommer" (preview, question,
// conflict test, two phases, history entry, preview again) against a bash loop of `mv -n`
// doing the same two phases through temporary names. Both run in the same process run,
// alternating, on fresh folders; medians and the ratio are printed. The preview alone (listing,
// plan and the list of 10,000 lines painted) is timed too.
//
//   bench_rename [files=10000] [rounds=5]

#include "bench_support.h"
#include "bench_windows.h"
#include "store/app_paths.h"
#include "tools/files/rename/rename_tool.h"
#include "ui/dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::make_files;
using bench::median;
using bench::milliseconds;

// The peer: the same plan in bash (C order, hidden files included, extension from the last dot
// that is neither first nor last, lower-cased), then the two phases with `mv -n`.
const char *PEER_SCRIPT = R"(
set -eu
export LC_ALL=C
cd -- "$1"
shopt -s nullglob dotglob
files=()
for f in *; do [ -f "$f" ] && files+=("$f"); done
n=${#files[@]}
last=$n
width=${#last}
(( width < 3 )) && width=3
tmps=()
exts=()
i=0
for f in "${files[@]}"; do
  ext=""
  if [[ $f == ?*.* && $f != *. ]]; then ext=".${f##*.}"; fi
  printf -v tmp '.__tavrendo_tmp_%d_%08x%s' "$i" "$SRANDOM" "$ext"
  mv -n -- "$f" "$tmp"
  tmps+=("$tmp")
  exts+=("${ext,,}")
  i=$((i + 1))
done
i=0
for tmp in "${tmps[@]}"; do
  printf -v num "%0${width}d" $((i + 1))
  mv -n -- "$tmp" "Fichier_$num${exts[$i]}"
  i=$((i + 1))
done
)";

// New name → first name.
std::map<std::string, std::string> names(const fs::path &folder)
{
    std::map<std::string, std::string> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        found[entry.path().filename().native()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prefer_offscreen();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    QTemporaryDir work;
    const fs::path root = bench::data_folder_in(work);
    dialogs::set_handler([](const dialogs::Call &) { return dialogs::Answer{}; }); // "Oui"

    auto *tool = new RenameTool(nullptr);
    tool->show();
    QApplication::processEvents();
    auto *folder = tool->findChild<QLineEdit *>(QStringLiteral("folder"));
    auto *preview = tool->findChild<QListView *>(QStringLiteral("preview"));

    std::printf("bench_rename: %d files, %d rounds\n", count, rounds);

    // The preview alone: listing, sort, plan and the painted list.
    std::vector<double> previews;
    const fs::path preview_folder = root / "preview";
    make_files(preview_folder, count);
    folder->setText(QString::fromStdString(preview_folder.native()));
    for (int round = 0; round < rounds; ++round) {
        const auto begin = Clock::now();
        tool->show_preview();
        preview->viewport()->repaint();
        previews.push_back(milliseconds(Clock::now() - begin));
    }
    if (preview->model()->rowCount() != count) {
        std::fprintf(stderr, "the preview shows %d lines\n", preview->model()->rowCount());
        return 1;
    }

    std::vector<double> ours;
    std::vector<double> peer;
    for (int round = 0; round < rounds; ++round) {
        const fs::path mine = root / ("ours_" + std::to_string(round));
        const fs::path theirs = root / ("peer_" + std::to_string(round));
        make_files(mine, count);
        make_files(theirs, count);

        auto run_ours = [&] {
            folder->setText(QString::fromStdString(mine.native()));
            const auto begin = Clock::now();
            tool->rename();
            ours.push_back(milliseconds(Clock::now() - begin));
        };
        auto run_peer = [&] {
            const auto begin = Clock::now();
            const int code = QProcess::execute(
                QStringLiteral("bash"),
                {QStringLiteral("-c"), QString::fromUtf8(PEER_SCRIPT), QStringLiteral("peer"),
                 QString::fromStdString(theirs.native())});
            peer.push_back(milliseconds(Clock::now() - begin));
            if (code != 0)
                std::fprintf(stderr, "the shell loop ended with %d\n", code);
        };
        bench::in_turn(round, {run_ours, run_peer});
        const auto a = names(mine);
        const auto b = names(theirs);
        const bool renamed = std::all_of(a.begin(), a.end(), [](const auto &entry) {
            return entry.first.rfind("Fichier_", 0) == 0;
        });
        if (a != b || int(a.size()) != count || !renamed) {
            std::fprintf(stderr, "the two sides disagree (%zu and %zu names)\n", a.size(),
                         b.size());
            for (const auto &[name, first] : a)
                if (!b.count(name) || b.at(name) != first)
                    std::fprintf(stderr, "  ours: %s <- %s\n", name.c_str(), first.c_str());
            return 1;
        }
        fs::remove_all(mine);
        fs::remove_all(theirs);
        std::printf("round %d: ours %.1f ms, shell loop %.1f ms\n", round + 1, ours.back(),
                    peer.back());
    }

    const double preview_ms = median(previews);
    const double ours_ms = median(ours);
    const double peer_ms = median(peer);
    std::printf("preview of %d files (list painted): median %.1f ms (goal < 200 ms: %s)\n", count,
                preview_ms, preview_ms < 200 ? "met" : "missed");
    std::printf("rename, ours (preview, conflict test, two phases, history, preview): median "
                "%.1f ms\n",
                ours_ms);
    std::printf("rename, bash loop of mv -n (two phases): median %.1f ms\n", peer_ms);
    std::printf("ratio shell / ours: %.1fx (goal >= 5x: %s)\n", peer_ms / ours_ms,
                peer_ms / ours_ms >= 5 ? "met" : "missed");
    delete tool;
    return 0;
}
