#include "common/csv_file.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>

namespace csv {

namespace {

constexpr QByteArrayView LINE_END = "\r\n";
// Rows go to the file in blocks of about this size: memory stays flat whatever the count.
constexpr qsizetype BLOCK = 1 << 20;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

} // namespace

bool starts_like_a_formula(QByteArrayView utf8)
{
    // '=', '+', '-', '@', tab, carriage return, and the full-width "＝ ＋ － ＠" (U+FF1D, U+FF0B,
    // U+FF0D, U+FF20), which some spreadsheets read as their ASCII forms.
    static constexpr QByteArrayView FULL_WIDTH[] = {"\xEF\xBC\x9D", "\xEF\xBC\x8B", "\xEF\xBC\x8D",
                                                    "\xEF\xBC\xA0"};
    if (utf8.isEmpty())
        return false;
    switch (utf8.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        break;
    }
    return std::any_of(std::begin(FULL_WIDTH), std::end(FULL_WIDTH),
                       [utf8](QByteArrayView mark) { return utf8.startsWith(mark); });
}

void append_field(QByteArray &line, QByteArrayView utf8)
{
    // A spreadsheet runs a cell that begins like a formula even when it is quoted: a leading
    // apostrophe makes it text.
    const bool formula = starts_like_a_formula(utf8);
    bool quoted = formula;
    for (char c : utf8)
        if (c == SEPARATOR || c == '"' || c == '\n' || c == '\r') {
            quoted = true;
            break;
        }
    if (!quoted) {
        line.append(utf8);
        return;
    }
    line.append('"');
    if (formula)
        line.append('\'');
    for (char c : utf8) {
        if (c == '"')
            line.append('"');
        line.append(c);
    }
    line.append('"');
}

QByteArray iso_date(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return {};
    const double whole = std::floor(*seconds);
    if (whole < double(std::numeric_limits<std::time_t>::min()) ||
        whole >= double(std::numeric_limits<std::time_t>::max()))
        return {};
    const std::time_t time = std::time_t(whole);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &time) != 0)
        return {};
#else
    if (!localtime_r(&time, &local))
        return {};
#endif
    // The offset is what separates the local clock from UTC at that moment.
    const std::int64_t local_seconds =
        days_from_civil(std::int64_t(local.tm_year) + 1900, unsigned(local.tm_mon + 1),
                        unsigned(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t offset_minutes = (local_seconds - std::int64_t(time)) / 60;
    const std::int64_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char text[48];
    const int n = std::snprintf(
        text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
        offset_minutes < 0 ? '-' : '+', int(magnitude / 60), int(magnitude % 60));
    return QByteArray(text, n);
}

QByteArray path_text(const platform::NativeString &path)
{
#ifdef _WIN32
    return QString::fromStdWString(path).toUtf8();
#else
    const QByteArrayView bytes(path.data(), qsizetype(path.size()));
    // Valid UTF-8 goes as it is; anything else through the replacement character.
    if (bytes.isValidUtf8())
        return bytes.toByteArray();
    return QString::fromUtf8(bytes).toUtf8();
#endif
}

void append_number(QByteArray &out, std::uint64_t number)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + number % 10);
        number /= 10;
    } while (number);
    while (n)
        out.append(digits[--n]);
}

std::optional<QString> save(const QString &path, const QByteArray &header, const RowSource &rows)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray block;
    block.reserve(BLOCK + 4096);
    block.append(BOM);
    block.append(header);
    block.append(LINE_END);
    while (rows(block)) {
        block.append(LINE_END);
        if (block.size() >= BLOCK) {
            if (file.write(block) != block.size())
                break;
            block.clear();
        }
    }
    if (file.error() == QFileDevice::NoError && !block.isEmpty())
        file.write(block);
    if (file.error() != QFileDevice::NoError || !file.commit())
        return file.errorString(); // the temporary file is removed; `path` is as it was
    return std::nullopt;
}

} // namespace csv
