#pragma once
// Reading the small text files of the playlist code (weather values, the character
// conversion table): the encoding and the name=value lines.
#include "core/boundedread.h" // DecodeTextBytes, SplitTextLines

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vc {

// Reads a whole text file. False when it cannot be opened or read (AError says why).
bool ReadTextFileLines(const QString &AFileName, QStringList &ALines, QString *AError = nullptr);
// The name=value lines of one section of an INI text (section names without regard to
// case): lines trimmed, split at the first "="; comments (";") and lines without "=" are
// skipped. Order kept.
QList<QPair<QString, QString>> IniSectionValues(const QStringList &ALines, const QString &ASection);

} // namespace vc
