#include "common/paths.h"

#include "common/unicode_text.h"

namespace fs = std::filesystem;

namespace paths {

fs::path field_path(const QString &text)
{
    if (text.isEmpty())
        return fs::path(".");
    fs::path typed = from_text(text);
    if (typed.is_absolute())
        return typed;
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? typed : here / typed;
}

bool is_folder(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool is_regular_file(const fs::path &path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

QString display(const fs::path &path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    const std::string &native = path.native();
    return QString::fromUtf8(native.data(), qsizetype(native.size()));
#endif
}

fs::path from_text(const QString &text)
{
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(text.toStdString());
#endif
}

QString last_component(const QString &typed, platform::Os os)
{
    auto is_separator = [os](QChar c) {
        return c == u'/' || (os == platform::Os::Windows && c == u'\\');
    };
    qsizetype end = typed.size();
    while (end > 0 && is_separator(typed[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && !is_separator(typed[start - 1]))
        --start;
    QString last = typed.mid(start, end - start);
    // "C:" alone is a drive, not a name.
    if (os == platform::Os::Windows && start == 0 && last.size() == 2 && last[1] == u':')
        return QString();
    return last;
}

bool same_path_text(const QString &a, const QString &b, platform::Os os)
{
    if (os == platform::Os::Windows)
        return unicode::full_lower(a) == unicode::full_lower(b);
    return a == b;
}

} // namespace paths
