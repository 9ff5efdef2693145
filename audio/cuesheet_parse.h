#pragma once
// Cue sheets beside audio files: the track marks with their artist and title.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vc {

struct TCueData
{
    QString Artist;
    QString Title;
    int64_t Pos = 0; // ms from the start of its file
    QString File;    // the FILE the track's INDEX 01 lies in, as the sheet names it
};

// Keywords in any case, as rippers and editors write them. "TRACK" starts an entry;
// "TITLE"/"PERFORMER" fill it (one pair of quotes removed); "INDEX 01 mm:ss:ff" sets its
// position in the file named by the "FILE" line before it (75 frames a second). The
// album's TITLE and PERFORMER (before the first TRACK) pass to tracks without their own.
std::vector<TCueData> ParseCueSheet(const QStringList &ALines);
// The tracks that lie in the audio file AAudioFile: those whose FILE has its name (or,
// for a file converted since, its name without extension). A sheet naming one file only
// (or none) applies whole.
std::vector<TCueData> CueTracksForFile(const std::vector<TCueData> &AList, const QString &AAudioFile);
// Reads the file (a regular file of at most 1 MiB): UTF-8 or UTF-16 when a byte-order
// mark says so; without one UTF-8 when the bytes are valid UTF-8, else the 8-bit code
// page (Windows-1252). False when it cannot be read.
bool LoadCueSheetLines(const QString &AFileName, QStringList &ALines, QString *AError = nullptr);
// The index of the last entry that starts before APos, searching from AFrom (-1 when the
// first entry looked at already lies at or after APos).
int FindCueIndex(const std::vector<TCueData> &AList, int AFrom, int64_t APos);

} // namespace vc
