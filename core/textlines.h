#pragma once
// The lines of a text file's contents.
#include <QString>
#include <QStringList>

namespace vc {
// A leading byte-order mark dropped, "\r\n" or "\n" line ends, no empty last line for the
// final line end.
QStringList SplitTextLines(QString AText);
} // namespace vc
