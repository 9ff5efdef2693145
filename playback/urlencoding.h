#pragma once
// The URL form encoding of container entries, teaser tag lists and escaped title
// macros: ASCII letters, digits and !$'()*-.@_ stay, a blank becomes "+", every other
// character becomes "%XX" per UTF-8 byte (upper-case hexadecimal).
#include "core/exception.h"

#include <QString>

// A text that is not valid URL form encoding.
class EURLDecodeError : public Exception
{
public:
    using Exception::Exception;
};

QString URLEncode(const QString &S);
// "+" becomes a blank, runs of "%XX" are read as UTF-8. Raises EURLDecodeError
// "Invalid URL encoded character (%XY) at position N" for a "%" followed by something
// other than two hexadecimal digits, and "Error decoding URL style (%XX) encoded string
// at position N" for a "%" that the text ends before its two digits (N counts from 0,
// at the "%"). Bytes that are not UTF-8 decode to U+FFFD.
QString URLDecode(const QString &S);

namespace vc {
// URLDecode without raising: false and the message in AError (when given).
bool TryURLDecode(const QString &S, QString &AResult, QString *AError = nullptr);
} // namespace vc
