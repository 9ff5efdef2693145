#pragma once
// The library's exports: an M3U8 playlist (also the temporary playlist handed to the
// player) or a CSV table of the tracks, and the printable HTML page of a library made from
// the template "Templates/PrintTrackvault.htm".
#include "core/playlistentry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vc::tv {

class TLibraryModel;

// The 22 CSV header names, in column order.
const QStringList &CsvHeaderNames();
// The 22 CSV values of a track, in column order.
QStringList CsvValues(const TPlaylistEntry &AEntry);
// One CSV record: a value holding a double quote, a comma, a blank or a character of code
// 1 to 31 is quoted with inner quotes doubled; the others are written bare.
QString CsvRecord(const QStringList &AValues);
// "––:––" for 0 or less, else "mm:ss" or "h:mm:ss".
QString ExportDurationText(int64_t AMs);

// The print template and the page made from it.
QString LibraryPrintTemplateFileName();
QString LibraryPrintFileName();
// The page of the template for the tracks: the item block between "<!--LIBRARYLISTITEMSTART-->"
// and "<!--LIBRARYLISTITEMEND-->" once per track, its macros filled with HTML-escaped values
// and "%index" with the track's number from 1. False and AError naming the missing marker
// when the template lacks one.
bool BuildLibraryPrintPage(const QString &ATemplate, const QList<TPlaylistEntry> &ATracks, QString &APage,
                           QString &AError);

// The full records of the library's tracks (AFilteredIds: only those ids, when given), in
// the order the database gives them.
QList<TPlaylistEntry> LibraryRecords(int32_t ALibraryId, const QList<int64_t> *AFilteredIds);

// Writes "Temp/Library.htm" from the template for the library's tracks (only AFilteredIds
// when given); false when it did not, the reason shown ("Template file not found!", or
// "Failed to create HTML file for playlist. Error: " and the reason).
bool MakeLibraryPrintFile(int32_t ALibraryId, const QList<int64_t> *AFilteredIds);

} // namespace vc::tv

// Writes the library's tracks (or, with ASelectedOnly, the rows ARows of the list, in that
// order) to AFileName: CSV for the extension ".csv" (any case), else an M3U8 playlist;
// UTF-8 with a byte-order mark, CR LF between lines, no final line break, written whole and
// at once. A playlist entry whose file name holds a line break is left out and named in
// ALeftOut. False and AError ("message [class]") when the file could not be written: the
// old file is then as it was.
bool SaveAsPlaylist(vc::tv::TLibraryModel *AModel, const QList<int> &ARows, int32_t ALibraryId,
                    const QString &AFileName, bool ASelectedOnly, QString &AError, QStringList *ALeftOut = nullptr);
// MakeLibraryPrintFile, then the page in the print window.
void PrintLibrary(int32_t ALibraryId, const QList<int64_t> *AFilteredIds);
// Shows the page at AUrl in the print window (print, preview, save).
void ShowPrintPreview(const QString &AUrl);
