// Both data files hold the fuzzer's bytes and are read as the program reads them; the history
// that an addition would write is laid out, read back and compared, in memory (the atomic
// write itself waits on the disk and would slow the run a hundredfold).
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/favorites.h"
#include "store/history.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>

namespace {

void write_bytes(const std::filesystem::path &file, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        init_paths(std::filesystem::path(dir.path().toStdString()));
        return !create_data_dir().has_value();
    }();
    if (!ready)
        return 0;
    write_bytes(FAVORITES_FILE, data, size);
    write_bytes(HISTORY_FILE, data, size);
    (void)load_favorites();
    const std::vector<store::Json> history = load_history();

    store::Json entry = store::Json::object();
    entry["date"] = "05/03/2025 09:05:07";
    entry["outil"] = "Texte";
    entry["detail"] =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size < 64 ? size : 64))
            .toStdString();
    const store::Json array = history_with(entry, history);
    if (!array.is_array() || array.empty() || array.front() != entry ||
        array.size() != std::min(history.size() + 1, std::size_t(HISTORY_LIMIT)) ||
        !std::equal(array.begin() + 1, array.end(), history.begin()))
        __builtin_trap();
    // Elements read from the file are written back as they were read.
    for (const auto line_end : {store::LineEnd::Lf, store::LineEnd::CrLf}) {
        const auto back = store::parse_json(store::layout(array, line_end));
        if (!back || *back != array)
            __builtin_trap();
    }
    return 0;
}
