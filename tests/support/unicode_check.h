#pragma once

// References for the Unicode tests: ICU's own whole-string mappings, and code units that a
// failure message can show (lone surrogates included). The test links ICU::uc.
#include <QString>
#include <QStringList>

#include <unicode/ustring.h>

using IcuMapping = int32_t (*)(UChar *, int32_t, const UChar *, int32_t, const char *,
                               UErrorCode *);

inline QString icu_map(IcuMapping mapping, const QString &source)
{
    const auto *data = reinterpret_cast<const UChar *>(source.utf16());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = mapping(nullptr, 0, data, int32_t(source.size()), "", &status);
    QString result(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    mapping(reinterpret_cast<UChar *>(result.data()), length, data, int32_t(source.size()), "",
            &status);
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? result : QString();
}

inline QString hex(const QString &text)
{
    QStringList parts;
    for (QChar unit : text)
        parts << QString::number(unit.unicode(), 16).toUpper();
    return parts.join(u' ');
}
