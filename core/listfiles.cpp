/*
 * Reads, tidies and writes word lists. Adding a word reads the whole list, looks for the word,
 * appends it and writes everything back, with any failure ending in one message box.
 */
#include "core/listfiles.h"

#include "core/boundedread.h"
#include "core/exception.h"
#include "core/libraryutils.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"

#include <QFileInfo>

namespace vc {

namespace {
// A word list of the station is small; anything far larger is not one.
constexpr qint64 MaxListFileBytes = 16 * 1024 * 1024;
} // namespace

bool ReadListFile(const QString &AFileName, QStringList &AEntries, QString &AError)
{
    // Both outputs are cleared first, so a failed read leaves no entries from an earlier call.
    AEntries.clear();
    AError.clear();
    QByteArray data;
    switch (ReadRegularFile(AFileName, MaxListFileBytes, data, &AError)) {
    case TFileReadResult::frOk: break;
    // A list nobody has written yet is simply empty, which lets AddToListFile start a new one.
    case TFileReadResult::frNotFound: AError.clear(); return true;
    default: return false;
    }
    QString text = DecodeTextBytes(data);
    // A mark left in place would become part of the first entry and spoil comparisons with it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    AEntries = SplitTextLines(text);
    return true;
}

QStringList SortedListEntries(const QStringList &AEntries)
{
    QStringList sorted = AEntries;
    // Stable, so that of the same word in two cases the first spelling comes first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    QStringList out;
    // Sorting has put equal words side by side, so comparing with the last one kept is enough:
    // "rock", "Jazz", "Rock" gives "Jazz", "rock".
    for (const QString &s : sorted)
        if (out.isEmpty() || out.last().compare(s, Qt::CaseInsensitive) != 0)
            out << s;
    return out;
}

void SaveListFile(const QString &AFileName, const QStringList &AEntries)
{
    QString text;
    for (const QString &s : AEntries)
        text += s + QStringLiteral("\r\n");
    QByteArray data("\xFF\xFE", 2);
    data.reserve(2 + text.size() * 2);
    // The low byte goes first whatever the host's byte order, to match the FF FE mark.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        data.append(char(u & 0xFF));
        data.append(char(u >> 8));
    }
    WriteFileAtomically(AFileName, data);
}

} // namespace vc

void AddToListFile(const QString &AFileName, const QString &AWord)
{
    try {
        if (AWord.isEmpty())
            return;
        QStringList entries;
        QString error;
        // Stopping here matters: going on with an empty list would replace the existing file with
        // the new word alone.
        if (!vc::ReadListFile(AFileName, entries, error))
            throw Exception(error);
        for (const QString &e : entries)
            if (e.compare(AWord, Qt::CaseInsensitive) == 0)
                return;
        entries << AWord;
        // Rewrites the whole file, in its existing order, as UTF-16LE whatever encoding it was
        // read in.
        vc::SaveListFile(AFileName, entries);
    } catch (...) {
        MyMessageBox(QStringLiteral("Unable to add to list: ") + DescribeException(std::current_exception()),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

QString LoadListFileSorted(const QString &AFileName)
{
    return LoadListFile(AFileName);
}
