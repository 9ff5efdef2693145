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
    int64_t Pos = 0; // ms from the start of the file
};

// "TRACK " starts an entry; "TITLE "/"PERFORMER " fill it (one pair of quotes removed);
// "INDEX 01 mm:ss:ff" sets its position (75 frames a second). Lines before the first
// TRACK are ignored. Prefixes are case-sensitive.
std::vector<TCueData> ParseCueSheet(const QStringList &ALines);
// Reads the file: UTF-8 or UTF-16 when a byte-order mark says so, otherwise the 8-bit
// code page (Windows-1252). False when it cannot be read.
bool LoadCueSheetLines(const QString &AFileName, QStringList &ALines);
// The index of the last entry that starts before APos, searching from AFrom (-1 when the
// first entry looked at already lies at or after APos).
int FindCueIndex(const std::vector<TCueData> &AList, int AFrom, int64_t APos);

} // namespace vc
