#pragma once

#include "platform/os.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

// Checking a fingerprint against the hash a publisher gives: what the user typed or pasted,
// or what a checksum file beside the file says.
namespace hash_check {

enum class Kind { Md5, Sha256 };

struct Expected
{
    Kind kind = Kind::Sha256;
    std::string hex; // lower-case hexadecimal digits, 32 or 64 of them
};

// Case and white space are ignored, and so is a leading "sha256:", "sha-256:" or "md5:"
// label; the kind follows from the number of digits. Nothing for any other text.
std::optional<Expected> parse(const QString &text);

enum class Verdict {
    None,         // nothing typed, or no fingerprint to compare with yet
    Unrecognised, // text that is no hash of either length
    Match,
    Mismatch,
};

struct Outcome
{
    Verdict verdict = Verdict::None;
    Kind kind = Kind::Sha256; // the kind of the typed hash, when it is one
};

// The typed text against the digests of a fingerprint, when there is one (both null before).
Outcome check(const QString &typed, const std::string *sha256, const std::string *md5);

// "✔ Correspond (SHA-256)", "✘ Ne correspond pas", "Empreinte non reconnue (…)." or "".
QString verdict_text(const Outcome &outcome);

// The entry of a checksum file's content that names the file `name` (its bytes as the file
// system holds them; compared without letter case on Windows). GNU lines "HASH  NAME" and
// "HASH *NAME" (with the escaped form that starts with a backslash), BSD lines
// "SHA256 (NAME) = HASH" or "MD5 (NAME) = HASH". A file of the file's own ("NAME.sha256")
// may also hold the hash alone. Only hashes of the file's kind count; a leading UTF-8
// byte-order mark is skipped, and a file that gives the name two different hashes gives none.
std::optional<std::string> find_entry(const QByteArray &content, const QByteArray &name, Kind kind,
                                      bool own_file, platform::Os os = platform::current_os());

struct Found
{
    Expected expected;
    QString source; // the checksum file's name
};

// The checksum files beside `file`, in this order: NAME.sha256, NAME.md5, SHA256SUMS,
// MD5SUMS; the first whose entry names the file. Files over 4 MiB are not read.
std::optional<Found> find_checksum(const std::filesystem::path &file,
                                   platform::Os os = platform::current_os());

} // namespace hash_check
