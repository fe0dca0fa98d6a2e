#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

// Names and paths as the user sees them. A file name may hold anything the system allows: bytes
// that are not UTF-8, line breaks, control characters, Unicode direction controls. Shown as they
// are, such a name could add a line of its own to an output area, or read backwards
// ("facture\u202Efdp.exe" looks like "factureexe.pdf"). Every name or path the program shows goes
// through one of these, so what the user reads is exactly what the name holds:
//   - a byte that is not part of valid UTF-8: \xE9
//   - an unpaired surrogate (Windows names are UTF-16): ⟨U+D800⟩
//   - line feed and carriage return: \n and \r
//   - any other control character (C0, DEL, C1) and every direction control (U+061C, U+200E,
//     U+200F, U+202A–U+202E, U+2066–U+2069): ⟨U+202E⟩
// Everything else, other scripts and right-to-left letters included, is kept as it is. Files
// written for other programs (CSV, checksum lists) keep their own escaping rules instead.
namespace shown {

// A text that came from the system as UTF-16 (a Windows name, a typed path).
QString name(const QString &text);
// A name as the system's bytes (POSIX), decoded as UTF-8 where it is valid.
QString name(std::string_view bytes);
// A path as the system holds it: bytes on POSIX systems, UTF-16 on Windows.
QString name(const std::filesystem::path &path);

// The same, wrapped so that its direction is its own (first strong isolate ... pop isolate): a
// Hebrew or Arabic name beside a size does not carry the size along with it.
QString isolated(const QString &shown);

// Whether a character is one the rules above escape (controls and direction controls).
bool is_escaped(char32_t c);

} // namespace shown
