/*
 * Puts Windows paths in extended-length form by working on their text. `system_path` makes the
 * path absolute, `windows_system_path` decides by length whether the long form is needed, and
 * `extended_length` builds it. Outside Windows `system_path` gives its argument back.
 */
#include "common/long_paths.h"

#include <QStringList>

namespace fs = std::filesystem;

namespace paths {

QString extended_length(const QString &path)
{
    if (path.startsWith(QStringLiteral("\\\\?\\")) || path.startsWith(QStringLiteral("\\\\.\\")))
        return path;
    QString text = path;
    text.replace(u'/', u'\\');
    QString prefix;
    QStringList root;
    QString rest;
    if (text.startsWith(QStringLiteral("\\\\"))) {
        // \\server\share: both stay, whatever ".." follows.
        const QStringList parts = text.mid(2).split(u'\\');
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return path;
        prefix = QStringLiteral("\\\\?\\UNC\\");
        root = {parts[0], parts[1]};
        rest = parts.mid(2).join(u'\\');
    } else if (text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 0x80 &&
               text[1] == u':' && text[2] == u'\\') {
        prefix = QStringLiteral("\\\\?\\");
        root = {text.left(2)};
        rest = text.mid(3);
    } else {
        return path;
    }
    // With `C:\a\.\b\..\c`, `kept` goes from a, b back to a, then a, c, giving `\\?\C:\a\c`. A
    // ".." with nothing left to remove is dropped, so the path never climbs above its drive or
    // share.
    QStringList kept;
    for (const QString &part : rest.split(u'\\')) {
        if (part.isEmpty() || part == u'.')
            continue;
        if (part == QStringLiteral("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    const QString joined = (root + kept).join(u'\\');
    // A drive's root keeps its separator: "\\?\C:" would name the drive as a device.
    return prefix + joined +
           (kept.isEmpty() && root.size() == 1 ? QStringLiteral("\\") : QString());
}

QString windows_system_path(const QString &path, const QString &absolute)
{
    // The absolute form is measured even for a relative path, since a short name may lie in a deep
    // folder: 247 characters keep `path`, 248 switch to the long form.
    return absolute.size() < FOLDER_LIMIT ? path : extended_length(absolute);
}

fs::path system_path(const fs::path &path)
{
#ifdef _WIN32
    // Spares the conversions to QString and back for the common short path; the result is the same
    // as below.
    if (path.is_absolute() && path.native().size() < std::size_t(FOLDER_LIMIT))
        return path;
    std::error_code error;
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
    if (error)
        return path;
    return fs::path(windows_system_path(QString::fromStdWString(path.native()),
                                        QString::fromStdWString(absolute.native()))
                        .toStdWString());
#else
    return path;
#endif
}

} // namespace paths
