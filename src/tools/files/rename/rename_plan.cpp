#include "tools/files/rename/rename_plan.h"

#include "common/long_paths.h"
#include "common/paths.h"
#include "common/secure_random.h"
#include "common/shown_name.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rename_plan {

namespace {

using Char = platform::NativeString::value_type;

platform::NativeString native_ascii(const std::string &text)
{
    return platform::NativeString(text.begin(), text.end());
}

platform::NativeString sameness_key(const fs::path &path, platform::Os os)
{
    return os == platform::Os::Windows ? lower(path.native()) : path.native();
}

bool has_nul(const fs::path &path)
{
    return path.native().find(Char(0)) != platform::NativeString::npos;
}

// A file, a folder or a link of that name, a dangling link included.
bool entry_exists(const fs::path &path)
{
    if (has_nul(path))
        return false; // no entry can carry it; the rename refuses it
    return paths::exists(path);
}

// The source's folder text with another name: the target stays in the same folder even when
// the name would read as a root or drive of its own ("C:x" on Windows).
fs::path beside(const fs::path &source, const platform::NativeString &name)
{
    const platform::NativeString &text = source.native();
    const std::size_t name_length = source.filename().native().size();
    return fs::path(text.substr(0, text.size() - name_length) + name);
}

std::string path_text(const fs::path &path)
{
    return shown::name(path).toStdString();
}

} // namespace

platform::NativeString extension(const platform::NativeString &name)
{
    const std::size_t dot = name.rfind(Char('.'));
    if (dot == platform::NativeString::npos || dot == 0 || dot + 1 == name.size())
        return platform::NativeString();
    return name.substr(dot);
}

int number_width(std::int64_t start, std::size_t count)
{
    // Within START_LIMIT and any count a folder can hold, the last number fits in 64 bits.
    const std::int64_t last = start + (count > 0 ? std::int64_t(count - 1) : 0);
    return std::max<int>(3, int(std::to_string(last).size()));
}

std::string number_text(std::int64_t number, int width)
{
    const bool negative = number < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(-(number + 1)) + 1 : std::uint64_t(number);
    const std::string digits = std::to_string(magnitude);
    const int used = int(digits.size()) + (negative ? 1 : 0);
    std::string text = negative ? "-" : "";
    if (used < width)
        text.append(std::size_t(width - used), '0');
    return text + digits;
}

bool has_separator(const platform::NativeString &name, platform::Os os)
{
    return std::any_of(name.begin(), name.end(),
                       [os](Char c) { return paths::is_separator(c, os); });
}

void sort_files(std::vector<fs::path> &files, platform::Os os)
{
    std::vector<platform::NativeString> keys;
    keys.reserve(files.size());
    for (const auto &file : files)
        keys.push_back(paths::order_key(file, os));
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return paths::order_less(keys[x], keys[y]);
    });
    std::vector<fs::path> sorted;
    sorted.reserve(files.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(files[index]));
    files = std::move(sorted);
}

bool same_path(const fs::path &a, const fs::path &b, platform::Os os)
{
    return sameness_key(a, os) == sameness_key(b, os);
}

std::optional<std::vector<fs::path>> list_files(const fs::path &folder)
{
    std::error_code error;
    fs::directory_iterator it(paths::system_path(folder), error);
    if (error)
        return std::nullopt;
    std::vector<fs::path> files;
    for (const fs::directory_iterator end; it != end;) {
        // Follows links: a link to a file counts, a dangling link or a link to a folder not.
        // The entry keeps the folder as given; the system is asked in its long form.
        const fs::path file = folder / it->path().filename();
        if (paths::is_regular_file(file))
            files.push_back(file);
        it.increment(error);
        if (error)
            return std::nullopt;
    }
    return files;
}

Preview make_preview(const fs::path &folder, const QString &prefix,
                     const std::function<std::optional<std::int64_t>()> &read_start,
                     platform::Os os)
{
    Preview preview;
    if (!paths::is_folder(folder))
        return preview;
    auto files = list_files(folder);
    if (!files) {
        preview.stop = Stop::Unreadable;
        return preview;
    }
    sort_files(*files, os);

    const auto start = read_start();
    if (!start) {
        preview.stop = Stop::NoNumber;
        return preview;
    }
    if (*start > START_LIMIT || *start < -START_LIMIT) {
        preview.stop = Stop::StartOutOfLimits;
        return preview;
    }
    const int width = number_width(*start, files->size());
    const platform::NativeString prefix_text = paths::from_text(prefix).native();

    preview.mapping.reserve(files->size());
    std::int64_t number = *start;
    for (auto &file : *files) {
        platform::NativeString name = prefix_text + native_ascii(number_text(number++, width)) +
                                      lower(extension(file.filename().native()));
        // The prefix is the same for every file, so this stops at the first one.
        if (has_separator(name, os)) {
            preview.mapping.clear();
            preview.stop = Stop::Separator;
            return preview;
        }
        fs::path target = beside(file, name);
        preview.mapping.push_back({std::move(file), std::move(target)});
    }
    return preview;
}

QString preview_line(const Pair &pair)
{
    return shown::name(pair.source.filename()) + QStringLiteral("  →  ") +
           shown::name(pair.target.filename());
}

bool has_conflict(const Mapping &mapping, platform::Os os)
{
    std::unordered_set<platform::NativeString> sources;
    std::unordered_set<platform::NativeString> targets;
    sources.reserve(mapping.size());
    targets.reserve(mapping.size());
    for (const auto &pair : mapping)
        sources.insert(sameness_key(pair.source, os));
    for (const auto &pair : mapping) {
        if (!targets.insert(sameness_key(pair.target, os)).second)
            return true;
    }
    for (const auto &pair : mapping) {
        if (!sources.count(sameness_key(pair.target, os)) && entry_exists(pair.target))
            return true;
    }
    return false;
}

RandomBytes secure_random()
{
    RandomBytes bytes{};
    secure::random_bytes(bytes);
    return bytes;
}

platform::NativeString temporary_name(std::size_t index, const RandomBytes &bytes,
                                      const platform::NativeString &source_name)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text = ".__tavrendo_tmp_" + std::to_string(index) + "_";
    for (std::uint8_t byte : bytes) {
        text.push_back(HEX[byte >> 4]);
        text.push_back(HEX[byte & 0x0F]);
    }
    return native_ascii(text) + extension(source_name);
}

bool allowed_on_windows(const std::wstring &name)
{
    if (name.empty() || name.back() == L'.' || name.back() == L' ')
        return false;
    for (wchar_t c : name) {
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return false;
    }
    // A device name stays reserved with an extension and with spaces before it.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t &c : base)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    static const std::wstring_view fixed[] = {L"CON", L"PRN",    L"AUX",
                                              L"NUL", L"CONIN$", L"CONOUT$"};
    for (auto reserved : fixed)
        if (base == reserved)
            return false;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
        const wchar_t digit = base[3];
        if ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
            digit == L'\u00B3')
            return false;
    }
    return true;
}

std::error_code checked_rename(const fs::path &from, const fs::path &to)
{
    if (has_nul(from) || has_nul(to))
        return std::make_error_code(std::errc::invalid_argument);
    if (entry_exists(to))
        return std::make_error_code(std::errc::file_exists);
    std::error_code error;
    fs::rename(from, to, error);
    return error;
}

std::error_code exclusive_rename(const fs::path &from, const fs::path &to)
{
    // A NUL would cut the name short, toward another entry than the one planned.
    if (has_nul(from) || has_nul(to))
        return std::make_error_code(std::errc::invalid_argument);
#ifdef _WIN32
    if (!allowed_on_windows(to.filename().native()))
        return std::error_code(ERROR_INVALID_NAME, std::system_category());
    // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is.
    if (MoveFileExW(paths::system_path(from).c_str(), paths::system_path(to).c_str(), 0))
        return {};
    const DWORD error = GetLastError();
    // The caller tells "taken" from every other failure; not every Windows library maps these
    // codes to it by itself.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return std::make_error_code(std::errc::file_exists);
    return std::error_code(int(error), std::system_category());
#elif defined(__APPLE__)
    if (renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return {};
    const int error = errno;
    if (error == ENOTSUP || error == EINVAL)
        return checked_rename(from, to);
    return std::error_code(error, std::generic_category());
#else
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    // File systems and kernels without the flag answer EINVAL or ENOSYS.
    if (error == EINVAL || error == ENOSYS)
        return checked_rename(from, to);
    return std::error_code(error, std::generic_category());
#endif
}

RenameFailure::RenameFailure(const std::error_code &error, const fs::path &from, const fs::path &to)
    : std::runtime_error(error.message() + " : " + path_text(from) + " → " + path_text(to)),
      error_(error)
{
}

RenameFailure::RenameFailure(const std::error_code &error, const std::string &message)
    : std::runtime_error(message), error_(error)
{
}

std::optional<std::size_t> name_limit(const fs::path &folder)
{
#ifdef _WIN32
    (void)folder;
    return std::size_t(255);
#else
    errno = 0;
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        return std::nullopt;
    return std::size_t(limit);
#endif
}

namespace {

// A name's length as its file system counts it: UTF-16 units on Windows, bytes elsewhere.
std::size_t name_length(const platform::NativeString &name, platform::Os os)
{
    if (os != platform::Os::Windows)
        return name.size();
    return std::size_t(paths::display(fs::path(name)).size());
}

QString name_text(const platform::NativeString &name)
{
    return shown::name(fs::path(name));
}

} // namespace

std::optional<QString> unfit_name(const Mapping &mapping, platform::Os os, const NameLimit &limit)
{
    std::optional<std::optional<std::size_t>> known; // every target lies in one folder
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        const platform::NativeString target = mapping[i].target.filename().native();
        if (os == platform::Os::Windows &&
            !allowed_on_windows(paths::display(fs::path(target)).toStdWString()))
            return QStringLiteral("nom refusé par Windows : %1").arg(name_text(target));
        if (!known)
            known = limit(mapping[i].target.parent_path());
        if (!*known)
            continue;
        const std::size_t most = **known;
        if (name_length(target, os) > most)
            return QStringLiteral("nom trop long pour le système de fichiers (%1 au plus) : %2")
                .arg(QString::number(most), name_text(target));
        // The temporary name with the highest digits this file could draw.
        const platform::NativeString temporary = temporary_name(
            i, RandomBytes{0xff, 0xff, 0xff, 0xff}, mapping[i].source.filename().native());
        if (name_length(temporary, os) > most)
            return QStringLiteral("nom temporaire trop long pour le système de fichiers (%1 au "
                                  "plus) : %2")
                .arg(QString::number(most), name_text(mapping[i].source.filename().native()));
    }
    return std::nullopt;
}

Mapping reversed(const Mapping &mapping)
{
    Mapping back;
    back.reserve(mapping.size());
    for (const auto &pair : mapping)
        back.push_back({pair.target, pair.source});
    return back;
}

std::optional<std::size_t> first_missing_target(const Mapping &mapping)
{
    for (std::size_t i = 0; i < mapping.size(); ++i)
        if (!entry_exists(mapping[i].target))
            return i;
    return std::nullopt;
}

namespace {

// Puts a failed batch back. Files [0, at_target) are at their targets, the others up to
// `temporaries.size()` at their temporary names, the rest never moved. The files at their
// targets go back to their temporary names first, so that no target stands in the way of a
// source; then every temporary file takes its source's name.
std::vector<Stray> put_back(const Mapping &mapping, const std::vector<fs::path> &temporaries,
                            std::size_t at_target, const Renamer &renamer)
{
    std::vector<Stray> strays;
    std::vector<bool> stuck(temporaries.size(), false);
    for (std::size_t i = 0; i < at_target; ++i) {
        if (renamer.rename(mapping[i].target, temporaries[i])) {
            stuck[i] = true;
            strays.push_back({mapping[i].target, mapping[i].source});
        }
    }
    for (std::size_t i = 0; i < temporaries.size(); ++i) {
        if (!stuck[i] && renamer.rename(temporaries[i], mapping[i].source))
            strays.push_back({temporaries[i], mapping[i].source});
    }
    return strays;
}

} // namespace

void carry_out(const Mapping &mapping, const Renamer &renamer)
{
    // A temporary name must not be a target either, or phase 2 would find it taken.
    std::unordered_set<platform::NativeString> targets;
    targets.reserve(mapping.size());
    for (const auto &pair : mapping)
        targets.insert(lower(pair.target.native()));

    constexpr int DRAWS = 64;
    std::vector<fs::path> temporaries;
    temporaries.reserve(mapping.size());
    std::size_t at_target = 0;
    try {
        for (std::size_t i = 0; i < mapping.size(); ++i) {
            const fs::path &source = mapping[i].source;
            const platform::NativeString source_name = source.filename().native();
            for (int draw = 1;; ++draw) {
                fs::path temporary =
                    beside(source, temporary_name(i, renamer.random(), source_name));
                if (targets.count(lower(temporary.native())) && draw < DRAWS)
                    continue;
                const std::error_code error = renamer.rename(source, temporary);
                if (!error) {
                    temporaries.push_back(std::move(temporary));
                    break;
                }
                if (error == std::errc::file_exists && draw < DRAWS)
                    continue;
                throw RenameFailure(error, source, temporary);
            }
        }
        for (; at_target < mapping.size(); ++at_target) {
            const std::error_code error =
                renamer.rename(temporaries[at_target], mapping[at_target].target);
            if (error)
                throw RenameFailure(error, temporaries[at_target], mapping[at_target].target);
        }
    } catch (RenameFailure &failure) {
        failure.strays = put_back(mapping, temporaries, at_target, renamer);
        throw;
    } catch (const std::exception &failure) {
        // The random source failed: nothing of the system's rename to report, but the same
        // promise holds.
        RenameFailure wrapped(std::make_error_code(std::errc::io_error), failure.what());
        wrapped.strays = put_back(mapping, temporaries, at_target, renamer);
        throw wrapped;
    }
}

} // namespace rename_plan
