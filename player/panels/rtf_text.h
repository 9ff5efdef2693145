#pragma once
// Rich text as RTF, the form notes are kept in (profiles and scheduler texts carry it).
//
// The reader knows what the notepad's bar makes: fonts and sizes, bold, italic, underline
// and strike-out, bullet paragraphs (the "\pn" / "\pntext" form and a leading "\bullet"
// with a tab), alignment, "\uN" with its fallback and "\'hh" as Windows-1252. Colours are
// not kept. Known destinations (font and colour tables, style sheet, document information,
// pictures, fields' instructions, "\*" groups) are skipped; any other group is read as
// text. The writer makes what the reader reads back, and what other RTF readers take.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace vc {

// True when AText begins as an RTF document ("{\rtf", leading blanks allowed).
bool IsRtfText(const QString &AText);
// Replaces ADoc's content with the RTF document ARtf.
void ReadRtf(const QString &ARtf, QTextDocument &ADoc);
// ADoc as an RTF document (plain ASCII text).
QString WriteRtf(const QTextDocument &ADoc);
// A Windows-1252 byte as text.
QChar Cp1252Char(unsigned char AByte);

} // namespace vc
