/*
 * Sorts a caught exception by its type and turns it into one line of French text or of the
 * library's own words. `describe` rethrows the exception to find its type, then passes its text to
 * `library_text` or, for a system error on Windows, to `system_error_text`. `log` goes through
 * `describe` too, so the log and the message boxes word a failure alike.
 */
#include "common/failure.h"

#include "common/paths.h"
#include "common/shown_name.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <filesystem>
#include <new>
#include <system_error>

namespace failure {

QString error_text(const QString &description)
{
    return QStringLiteral("Erreur : ") + description;
}

QString library_text(const char *text)
{
    // Converting to QString makes the decoding happen here; `hasError` reports only on what has
    // been decoded, so it must be asked afterwards.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString decoded = utf8(QByteArrayView(text));
    if (!utf8.hasError())
        return decoded;
    return QString::fromLocal8Bit(text);
}

namespace {

QString system_error_text(const std::system_error &error, const SystemMessages &messages)
{
    // Only codes of the system category are Windows error numbers; an errno value looked up in
    // `messages` would name an unrelated error.
    const std::error_code code = error.code();
    QString text;
    if (code.category() == std::system_category())
        text = messages(code.value());
    if (text.isEmpty())
        text = library_text(code.message().c_str());
    if (const auto *fs_error = dynamic_cast<const std::filesystem::filesystem_error *>(&error)) {
        for (const std::filesystem::path &path : {fs_error->path1(), fs_error->path2()})
            if (!path.empty())
                text += QStringLiteral(" [%1]").arg(shown::name(path));
    }
    return text;
}

} // namespace

QString describe(const std::exception_ptr &failure, platform::Os os, const SystemMessages &messages)
{
    // The handlers run from derived to base: std::exception first would swallow the other two. A
    // null pointer throws nothing and reaches the last return.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("mémoire insuffisante");
    } catch (const std::system_error &error) {
        // What the C++ library writes of a Windows error is in the ANSI code page, and says
        // it in a way of its own: the system says it itself.
        if (os == platform::Os::Windows)
            return system_error_text(error, messages);
        return library_text(error.what());
    } catch (const std::exception &error) {
        return library_text(error.what());
    } catch (...) {
    }
    return QStringLiteral("erreur inattendue");
}

void log(const char *where, const std::exception_ptr &failure)
{
    qWarning("%s: %s", where, qUtf8Printable(describe(failure)));
}

} // namespace failure
