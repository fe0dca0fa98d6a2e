#include "store/data_file.h"

#include <QFile>
#include <QSaveFile>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace store {

namespace {

QString qt_path(const fs::path &file)
{
#ifdef _WIN32
    return QString::fromStdWString(file.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(file.native()));
#endif
}

} // namespace

LineEnd line_end_for(platform::Os os)
{
    return os == platform::Os::Windows ? LineEnd::CrLf : LineEnd::Lf;
}

std::string layout(const Json &value, LineEnd line_end)
{
    std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (line_end == LineEnd::Lf)
        return text;
    // A line feed inside a string is escaped, so every raw one is a line end of the layout.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::optional<Json> read_json(const fs::path &file)
{
    // Only a regular file is read: a folder or a pipe in the file's place reads as nothing.
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    std::string bytes;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    // nlohmann would skip a byte-order mark; a file that has one is not ours.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return std::nullopt;
    Json value = Json::parse(bytes, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool has_content(const fs::path &file)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    const auto size = fs::file_size(file, error);
    return !error && size > 0;
}

void write_atomically(const fs::path &file, const std::string &bytes)
{
    QSaveFile out(qt_path(file));
    if (!out.open(QIODevice::WriteOnly))
        throw StoreError(out.errorString().toStdString());
    if (out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        const QString message = out.errorString();
        out.cancelWriting();
        throw StoreError(message.toStdString());
    }
    if (!out.commit())
        throw StoreError(out.errorString().toStdString());
}

} // namespace store
