#pragma once
// Word-list files of the data folder ("genre.lst", "language.lst", "tagslist.lst" and the
// like): one entry per line, read in any encoding a byte-order mark names (else UTF-8, else
// the ANSI code page), written as UTF-16LE with a byte-order mark, whole and at once.
#include <QString>
#include <QStringList>

namespace vc {

// The entries of a list file, one per line, without an empty last line. A missing file
// gives no entries and true; a file that cannot be read gives false and the reason.
bool ReadListFile(const QString &AFileName, QStringList &AEntries, QString &AError);
// AEntries sorted without regard to case, each word once whatever its case (the first
// spelling met is kept).
QStringList SortedListEntries(const QStringList &AEntries);
// Writes the entries, CR LF after each, as UTF-16LE with a byte-order mark. A failure
// raises EFCreateError and leaves the old file as it was.
void SaveListFile(const QString &AFileName, const QStringList &AEntries);

} // namespace vc

// Adds AWord at the end of the list file when it is not empty and not there yet (compared
// without regard to case); otherwise the file is not touched. A failure shows "Unable to
// add to list: " and the reason (caption "Error").
void AddToListFile(const QString &AFileName, const QString &AWord);
// The lines of a list file sorted without regard to case, duplicates kept, as one text
// (LoadListFile).
QString LoadListFileSorted(const QString &AFileName);
