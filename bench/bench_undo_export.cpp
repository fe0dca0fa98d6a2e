// Two figures of the rename window and the folder comparison window, in one process run:
//
// 1. Undo of a batch of N files (default 10,000): the window's "Annuler le renommage"
//    (check, question, conflict test, two phases, history entry, preview) against the batch
//    that made it ("Renommer", the same steps). Each round renames a fresh folder, then undoes;
//    medians and the ratio undo / batch are printed.
// 2. CSV export of R comparison rows (default 100,000) shown in the table: the window's
//    "Exporter…" (chooser answered at once) against Python's csv writer writing the same rows
//    from a list already in memory. Our peak memory above the resident size before the export
//    is read from /proc (VmHWM after clearing it).
//
//   bench_undo_export [files=10000] [rows=100000] [rounds=5]

#include "bench_support.h"
#include "bench_windows.h"
#include "store/app_paths.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/rename/rename_tool.h"
#include "ui/dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::make_files;
using bench::median;
using bench::milliseconds;

// Directory order is unspecified, so the names are sorted to let two listings be compared with a
// plain !=. Subfolders are not entered.
std::vector<std::string> listing(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// A field of /proc/self/status in kB.
long status_kb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon keeps a field from matching a longer name that starts the same way. For "VmRSS:
    // 51234 kB", stol skips the blanks and stops at the unit, giving 51234. A field that is not
    // found gives -1.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

void reset_peak()
{
    // Writing 5 makes Linux lower the peak (VmHWM) to the current resident size. The temporary
    // stream is closed at the end of the statement, so the reset is done before the caller goes
    // on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Rows like those of a large comparison: every state, sizes and dates, long paths.
folder_compare::Comparison synthetic_rows(int count)
{
    folder_compare::Comparison comparison;
    comparison.rows.reserve(std::size_t(count));
    using folder_compare::RowState;
    // The order must match the states list in PEER_SCRIPT, since both sides pick by i % 4: row 5
    // is Different here and "Différent" there.
    const RowState states[] = {RowState::Identical, RowState::Different, RowState::OnlyA,
                               RowState::OnlyB};
    for (int i = 0; i < count; ++i) {
        folder_compare::ComparisonRow row;
        row.state = states[i % 4];
        // Every fiftieth name holds a semicolon, the CSV delimiter, so its fields need quoting.
        // Row 100 gives "projets/client_3/documents/rapport_100;v2.txt". The script builds the
        // same string, and a change to one must be made in the other.
        const std::string rel = "projets/client_" + std::to_string(i % 97) + "/documents/rapport_" +
                                std::to_string(i) + (i % 50 == 0 ? ";v2.txt" : ".txt");
        row.rel = QString::fromStdString(rel);
        // A row found on one side only keeps the default values for the other side, where the
        // script writes empty fields.
        if (row.state != RowState::OnlyB) {
            row.a_path = "/home/utilisateur/sauvegardes/disque_a/" + rel;
            row.a_size = std::uint64_t(i) * 1013;
            row.a_date = 1741180029.0 + i;
        }
        if (row.state != RowState::OnlyA) {
            row.b_path = "/home/utilisateur/sauvegardes/disque_b/" + rel;
            // The comparison adds 0 or 1, so only Different rows get two sizes: row 5 has 5065 and
            // 5066 bytes, row 4 has 4052 on both sides.
            row.b_size = std::uint64_t(i) * 1013 + (row.state == RowState::Different);
            row.b_date = 1741180029.0 + i * 2;
        }
        comparison.rows.push_back(std::move(row));
    }
    return comparison;
}

// Builds the same rows as synthetic_rows and starts its clock only after that, so neither Python's
// start nor the list is timed. The date conversion, the header and the closing of the file are.
// "utf-8-sig" writes a byte order mark, and newline="" keeps the writer's own line ends as they
// are. The only output is the time in milliseconds, which run_peer reads as a number.
const char *PEER_SCRIPT = R"py(
import csv, sys, time
count, path = int(sys.argv[1]), sys.argv[2]
states = ["Identique", "Différent", "Seulement dans A", "Seulement dans B"]
rows = []
for i in range(count):
    state = states[i % 4]
    rel = "projets/client_%d/documents/rapport_%d%s" % (i % 97, i, ";v2.txt" if i % 50 == 0 else ".txt")
    a = state != "Seulement dans B"
    b = state != "Seulement dans A"
    rows.append((state, rel,
                 i * 1013 if a else "", i * 1013 + (state == "Différent") if b else "",
                 1741180029.0 + i if a else None, 1741180029.0 + i * 2 if b else None,
                 "/home/utilisateur/sauvegardes/disque_a/" + rel if a else "",
                 "/home/utilisateur/sauvegardes/disque_b/" + rel if b else ""))
from datetime import datetime
begin = time.perf_counter()
with open(path, "w", encoding="utf-8-sig", newline="") as out:
    writer = csv.writer(out, delimiter=";")
    writer.writerow(["État", "Chemin relatif", "Taille A (octets)", "Taille B (octets)",
                     "Modifié A", "Modifié B", "Chemin A", "Chemin B"])
    for r in rows:
        writer.writerow(r[:4] + tuple(
            datetime.fromtimestamp(int(d)).astimezone().isoformat() if d is not None else ""
            for d in r[4:6]) + r[6:])
print((time.perf_counter() - begin) * 1000)
)py";

} // namespace

int main(int argc, char **argv)
{
    bench::prefer_offscreen();
    QApplication app(argc, argv);
    // Line buffering shows each round as it ends, even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int row_count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    QTemporaryDir work;
    const fs::path root = bench::data_folder_in(work);
    QString save_path;
    // Every dialog is answered at once, so no timing waits for a user. save_path is captured by
    // reference: the export gets the value it has when the dialog is called, which run_ours sets
    // just before.
    dialogs::set_handler([&save_path](const dialogs::Call &) {
        dialogs::Answer answer; // "Oui"
        answer.path = save_path;
        return answer;
    });

    std::printf("bench_undo_export: %d files, %d rows, %d rounds\n", files, row_count, rounds);

    // 1. Undo against the batch.
    auto *rename_tool = new RenameTool(nullptr);
    rename_tool->show();
    QApplication::processEvents();
    auto *rename_folder = rename_tool->findChild<QLineEdit *>(QStringLiteral("folder"));
    auto *undo_button = rename_tool->findChild<QPushButton *>(QStringLiteral("undo"));
    std::vector<double> batches, undos;
    for (int round = 0; round < rounds; ++round) {
        const fs::path folder = root / ("lot_" + std::to_string(round));
        make_files(folder, files);
        // Taken before the rename, as this is what the undo must bring back.
        const auto before = listing(folder);
        // The folder is set before the clock starts, so whatever setText itself sets off is not
        // counted in the batch.
        rename_folder->setText(QString::fromStdString(folder.native()));
        auto begin = Clock::now();
        rename_tool->rename();
        batches.push_back(milliseconds(Clock::now() - begin));
        // isHidden looks at the button's own state, not at whether its window can be seen. Without
        // an offered undo there is nothing to time, so the run stops.
        if (undo_button->isHidden()) {
            std::fprintf(stderr, "no undo offered after the batch\n");
            return 1;
        }
        begin = Clock::now();
        rename_tool->undo();
        undos.push_back(milliseconds(Clock::now() - begin));
        // The whole listing is compared, so a missing, extra or misnamed file ends the run with an
        // error rather than a good time for a wrong undo.
        if (listing(folder) != before) {
            std::fprintf(stderr, "the undo did not give every name back\n");
            return 1;
        }
        fs::remove_all(folder);
        std::printf("round %d: batch %.1f ms, undo %.1f ms\n", round + 1, batches.back(),
                    undos.back());
    }
    // The window has no parent to delete it. It goes before the export part, which measures
    // memory.
    delete rename_tool;

    // 2. Export against Python's csv writer.
    auto *compare_tool = new FolderCompareTool(nullptr);
    compare_tool->show();
    {
        // The block ends the life of these local rows before run_ours reads the resident size.
        auto comparison = synthetic_rows(row_count);
        compare_tool->done(comparison, QStringLiteral("a"), QStringLiteral("b"));
    }
    QApplication::processEvents();
    auto *export_button = compare_tool->findChild<QPushButton *>(QStringLiteral("export"));
    // The export is timed only if the model holds every row and the button is enabled; otherwise a
    // short table would pass for a fast export.
    const int shown =
        compare_tool->findChild<FolderCompareModel *>(QStringLiteral("model"))->rowCount();
    if (shown != row_count || !export_button->isEnabled()) {
        std::fprintf(stderr, "the table shows %d rows\n", shown);
        return 1;
    }
    std::vector<double> ours, peer;
    long extra_kb = 0;
    qint64 our_bytes = 0, peer_bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // The names are the same in each round, so the comparison after the loop reads the files
        // of the last one.
        const QString mine = QString::fromStdString((root / "ours.csv").native());
        const QString theirs = QString::fromStdString((root / "peer.csv").native());
        auto run_ours = [&] {
            save_path = mine;
            // The order matters: the resident size is read first, then the peak is lowered to it,
            // so VmHWM afterwards reflects this export and not an earlier, higher peak. From
            // 200000 kB resident to a peak of 230000 kB, the extra is 30000 kB, printed as 29.3
            // MB.
            const long resident = status_kb("VmRSS");
            reset_peak();
            const auto begin = Clock::now();
            compare_tool->export_rows();
            ours.push_back(milliseconds(Clock::now() - begin));
            // The largest extra of all rounds is kept, not a median, because the goal is an upper
            // limit.
            extra_kb = std::max(extra_kb, status_kb("VmHWM") - resident);
            our_bytes = QFile(mine).size();
        };
        auto run_peer = [&] {
            QProcess python;
            // With -c, sys.argv[0] is "-c" itself, so the row count and the path arrive as argv[1]
            // and argv[2], where the script expects them.
            python.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromUtf8(PEER_SCRIPT),
                          QString::number(row_count), theirs});
            // -1 removes the default limit of 30 seconds, which a large row count could exceed.
            python.waitForFinished(-1);
            peer.push_back(python.readAllStandardOutput().trimmed().toDouble());
            peer_bytes = QFile(theirs).size();
        };
        bench::in_turn(round, {run_ours, run_peer});
        std::printf("round %d: export ours %.1f ms, python csv %.1f ms\n", round + 1, ours.back(),
                    peer.back());
    }
    {
        QFile mine(QString::fromStdString((root / "ours.csv").native()));
        QFile theirs(QString::fromStdString((root / "peer.csv").native()));
        // A file that cannot be opened also gives "no". The answer is only printed and does not
        // change the exit status.
        const bool same = mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly) &&
                          mine.readAll() == theirs.readAll();
        std::printf("the two files hold the same bytes: %s\n", same ? "yes" : "no");
    }
    delete compare_tool;

    const double batch_ms = median(batches), undo_ms = median(undos);
    std::printf("batch of %d files (Renommer): median %.1f ms\n", files, batch_ms);
    std::printf("undo of that batch (Annuler le renommage): median %.1f ms\n", undo_ms);
    // "Same order of time" is taken as a ratio below 3: an undo of 600 ms after a batch of 400 ms
    // gives 1.50 and meets the goal.
    std::printf("ratio undo / batch: %.2f (goal: same order of time: %s)\n", undo_ms / batch_ms,
                undo_ms / batch_ms < 3 ? "met" : "missed");
    const double ours_ms = median(ours), peer_ms = median(peer);
    std::printf("export of %d rows, ours: median %.1f ms, %lld bytes (goal < 1000 ms: %s)\n",
                row_count, ours_ms, static_cast<long long>(our_bytes),
                ours_ms < 1000 ? "met" : "missed");
    std::printf("export of %d rows, python csv writer: median %.1f ms, %lld bytes\n", row_count,
                peer_ms, static_cast<long long>(peer_bytes));
    // Above 1 means our export is the faster one: 300 ms for Python and 150 ms for ours print
    // 2.0x.
    std::printf("ratio python / ours: %.1fx\n", peer_ms / ours_ms);
    std::printf("export peak memory above the resident size before it: %.1f MB (goal < 50 MB: "
                "%s)\n",
                extra_kb / 1024.0, extra_kb < 50 * 1024 ? "met" : "missed");
    return 0;
}
