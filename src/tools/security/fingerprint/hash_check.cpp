/*
 * Compares a file's digest with a published one, taken either from typed text or from a checksum
 * file beside it. For typed text, check() goes through parse(), picks the digest of the matching
 * kind and returns an outcome that verdict_text() puts into words. For a checksum file,
 * find_checksum() tries the neighbouring candidates in turn and hands each one's bytes to
 * find_entry(), which looks up the hash recorded for the name. Both paths give the expected hash
 * in lower case, and no state is kept between calls.
 */
#include "tools/security/fingerprint/hash_check.h"

#include "common/long_paths.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "tools/security/fingerprint/folder_hash.h"

#include <QList>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace hash_check {

namespace {

// In bytes. A file of exactly this size is still read; only a larger one is skipped.
constexpr qint64 CHECKSUM_FILE_LIMIT = 4 * 1024 * 1024;

// Empty text does not count as hexadecimal, so callers need no separate test for it.
bool is_hex(QByteArrayView text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return !text.isEmpty();
}

qsizetype digits_of(Kind kind)
{
    return kind == Kind::Sha256 ? 64 : 32;
}

// One leading "./" is dropped, from the entry only: "./a.iso" names "a.iso". Outside Windows the
// bytes themselves are compared, so a name that is not valid UTF-8 can still match.
bool same_name(const QByteArray &entry, const QByteArray &name, platform::Os os)
{
    QByteArray text = entry;
    if (text.startsWith("./"))
        text.remove(0, 2);
    if (os == platform::Os::Windows)
        return paths::same_path_text(QString::fromUtf8(text), QString::fromUtf8(name), os);
    return text == name;
}

} // namespace

std::optional<Expected> parse(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            compact.append(c.toLower());
    // White space is already gone here, so "SHA-256 : " is recognised too. At most one label is
    // removed and it does not choose the kind: "md5:" before 64 digits still gives Sha256.
    for (const QString &label :
         {QStringLiteral("sha256:"), QStringLiteral("sha-256:"), QStringLiteral("md5:")}) {
        if (compact.startsWith(label)) {
            compact.remove(0, label.size());
            break;
        }
    }
    // A character outside Latin-1 may be dropped or replaced by a question mark; the size test
    // catches the first case and is_hex() the second.
    const QByteArray digits = compact.toLatin1();
    if (digits.size() != compact.size() || !is_hex(digits))
        return std::nullopt;
    if (digits.size() == 64)
        return Expected{Kind::Sha256, digits.toStdString()};
    if (digits.size() == 32)
        return Expected{Kind::Md5, digits.toStdString()};
    return std::nullopt;
}

Outcome check(const QString &typed, const std::string *sha256, const std::string *md5)
{
    if (typed.trimmed().isEmpty())
        return {};
    const auto expected = parse(typed);
    if (!expected)
        return {Verdict::Unrecognised};
    // The number of typed digits decides which digest is compared. A null one gives None rather
    // than Mismatch, with the kind still filled in.
    const std::string *actual = expected->kind == Kind::Sha256 ? sha256 : md5;
    if (!actual)
        return {Verdict::None, expected->kind};
    return {expected->hex == *actual ? Verdict::Match : Verdict::Mismatch, expected->kind};
}

QString verdict_text(const Outcome &outcome)
{
    switch (outcome.verdict) {
    case Verdict::None:
        return QString();
    case Verdict::Unrecognised:
        return QStringLiteral("Empreinte non reconnue (32 ou 64 chiffres hexadécimaux).");
    case Verdict::Match:
        return outcome.kind == Kind::Sha256 ? QStringLiteral("✔ Correspond (SHA-256)")
                                            : QStringLiteral("✔ Correspond (MD5)");
    case Verdict::Mismatch:
        return QStringLiteral("✘ Ne correspond pas");
    }
    // Reached only with a value outside the enumeration, as each named verdict returns above.
    return QString();
}

// The scan goes on to the last line even after a hit, because a later line may contradict it.
// Repeating the same hash does no harm.
std::optional<std::string> find_entry(const QByteArray &content, const QByteArray &name, Kind kind,
                                      bool own_file, platform::Os os)
{
    // A line with the other kind's label goes to the GNU branch, where its parenthesis makes
    // is_hex() fail.
    const QByteArray bsd_label = kind == Kind::Sha256 ? "SHA256 (" : "MD5 (";
    const qsizetype digits = digits_of(kind);
    // Windows tools (PowerShell among them) start a UTF-8 file with a byte-order mark.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray text = content.startsWith(bom) ? content.mid(bom.size()) : content;
    std::optional<std::string> found;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QByteArray hash;
        QByteArray entry;
        if (line.startsWith(bsd_label)) {
            // The last ") = " ends the name, so a name holding that sequence stays whole. For
            // "SHA256 (a) = …" the label is 8 long and `close` is 9, which leaves one character of
            // name. When nothing is found, `close` is -1 and the line is skipped.
            const qsizetype close = line.lastIndexOf(") = ");
            if (close < bsd_label.size())
                continue;
            entry = line.mid(bsd_label.size(), close - bsd_label.size());
            hash = line.mid(close + 4).trimmed();
        } else {
            const bool escaped = line.startsWith('\\');
            if (escaped)
                line.remove(0, 1);
            // A lone hash names no file, so the entry borrows the searched name and passes the
            // comparison below.
            if (own_file && line.trimmed().size() == digits && is_hex(line.trimmed())) {
                hash = line.trimmed();
                entry = name;
            } else {
                // "HASH  NAME" or "HASH *NAME"; a single space is taken too.
                if (line.size() < digits + 2 || line[digits] != ' ')
                    continue;
                hash = line.left(digits);
                // For SHA-256 the first space is at index 64. A space or '*' at 65 puts the start
                // of the name at 66; otherwise the name starts at 65.
                const bool marked = line[digits + 1] == ' ' || line[digits + 1] == '*';
                entry = line.mid(digits + (marked ? 2 : 1));
                if (escaped) {
                    const auto plain = folder_hash::unescape_name(entry.toStdString());
                    if (!plain)
                        continue;
                    entry = QByteArray::fromStdString(*plain);
                }
            }
        }
        if (hash.size() == digits && is_hex(hash) && same_name(entry, name, os)) {
            // Lowered before the comparison, so one hash written in two letter cases is no
            // contradiction.
            std::string hex = hash.toLower().toStdString();
            // A file that gives the name two different hashes vouches for neither.
            if (found && *found != hex)
                return std::nullopt;
            found = std::move(hex);
        }
    }
    return found;
}

// A candidate that cannot be used, or that holds no agreed entry, passes the search on to the next
// one instead of ending it.
std::optional<Found> find_checksum(const fs::path &file, platform::Os os)
{
    const fs::path folder = file.parent_path();
    const fs::path::string_type own = file.filename().native();
#ifdef _WIN32
    const QByteArray name = paths::display(file.filename()).toUtf8();
#else
    const QByteArray name = QByteArray::fromStdString(own);
#endif
    struct Candidate
    {
        fs::path path;
        Kind kind;
        bool own_file;
    };
    // The suffix is added to the full name and does not replace the extension: "a.iso" leads to
    // "a.iso.sha256".
    const Candidate candidates[] = {
        {folder / fs::path(own + fs::path(".sha256").native()), Kind::Sha256, true},
        {folder / fs::path(own + fs::path(".md5").native()), Kind::Md5, true},
        {folder / "SHA256SUMS", Kind::Sha256, false},
        {folder / "MD5SUMS", Kind::Md5, false},
    };
    for (const auto &candidate : candidates) {
        const paths::Status status = paths::status(candidate.path);
        if (status.error || !status.regular)
            continue;
        const std::uint64_t size = status.size;
        if (size > std::uint64_t(CHECKSUM_FILE_LIMIT))
            continue;
        std::ifstream checksums(paths::system_path(candidate.path), std::ios::binary);
        if (!checksums)
            continue;
        QByteArray content(qsizetype(size), Qt::Uninitialized);
        checksums.read(content.data(), std::streamsize(size));
        // The file may have shrunk since its size was taken. Keeping only the bytes read leaves no
        // uninitialised tail to parse.
        content.resize(qsizetype(checksums.gcount()));
        if (auto hex = find_entry(content, name, candidate.kind, candidate.own_file, os))
            return Found{{candidate.kind, std::move(*hex)}, shown::name(candidate.path.filename())};
    }
    return std::nullopt;
}

} // namespace hash_check
