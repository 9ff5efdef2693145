#pragma once
// UTF-16LE text fields of the fixed-size records the suite's programs exchange.
#include <QByteArray>
#include <QString>

namespace vc {

// Writes the code units of AText into ARecord from byte AOffset on; the caller has checked
// that they fit.
void PutUtf16Field(QByteArray &ARecord, int AOffset, const QString &AText);
// The text of a field of AMaxUnits code units, up to its first zero.
QString GetUtf16Field(const void *AData, int AMaxUnits);

} // namespace vc
