#pragma once
// Small routines the library program shares with the other companion programs: the
// denied-programs test, the short month-day text of the library list, the word lists of
// the tag editors and the XML track list reader.
#include "core/playlistentry.h"

#include <QList>
#include <QLocale>
#include <QString>

// False when the denied-programs file ("Temp/ptemp.dat" of the data folder) holds a line
// equal to ATag (without regard to case). A missing or unreadable file allows. This is a
// convenience the station's users can edit, not access control.
bool IsProgramAllowed(const QString &ATag);

// "mmm dd" (the locale's month abbreviation) of a "yyyy-mm-dd[ hh:nn:ss]" text; empty for
// an empty text or one that does not parse.
QString FormatMonthDay(const QString &ADate, const QLocale &ALocale = QLocale());

// "genre.lst" and "language.lst" in the data folder.
QString GetGenreListFileName();
QString GetLanguageListFileName();
// The file's lines sorted without regard to case, duplicates kept, as one text (one line each);
// empty when the file is missing.
// A read error shows "Unable to read list: " and the reason (caption "Error") and gives
// an empty text.
QString LoadListFile(const QString &AFileName);

// Appends one entry per "Track" element of an XML track list that has a "filename"
// attribute, as Filename. Only for the extension ".xml" (any case; other files add nothing and answer
// empty). A file that cannot be read or parsed adds nothing and answers the reason.
QString LoadXmlTrackList(const QString &AFileName, QList<TPlaylistEntry> &AList);
