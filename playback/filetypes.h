#pragma once
// File types (jingles, advertisements, voice tracks ...) of playlist entries, and the
// small texts that tracks and special entries carry: teaser entries, voice-insert
// parameters, ReplayGain and BPM values, mix overlaps, yearly date ranges and minute lists.
#include "core/playlistentry.h"

#include <QList>
#include <QString>
#include <cstdint>

class TPlaylistItem;

// The index of the entry's file type in the profile's list (user and built-in types from
// 2); Default when no type claims it. A type's folder claims every file inside it (whole
// path components); otherwise the type whose identifier occurs in the entry's identifier
// (or title) wins, the longest identifier first.
int GetFileTypeIndex(const QString &FN, const QString &Title, const QString &Identifier, int Default);
// GetFileTypeIndex with the entry's file name, display title and identifier.
int GetEntryFileTypeIndex(const TPlaylistEntry &Entry, int Default);
// A user or built-in type (2 .. count-1) not marked as music.
bool IsNonMusicFileType(int Index);
// An absolute folder path of this system ("/..." and more than the root alone).
bool IsAbsoluteFolderPath(const QString &S);
bool IsVoiceTrackItem(const QString &FN, const TPlaylistItem *Item);

// "TEASER=" start|transition|end|P or F|look-ahead|source|count|R or S|hook ms
// [|R or S [|1 or 0 and the URL-encoded tag list]]. False when malformed.
bool ParseTeaser(const QString &S, TTeaser &Teaser);
// path|position|probability[|level[|expires flag|expiry day number]]. False with fewer
// than three fields.
bool ParseVIParams(const QString &S, TVIParams &Params);
// The text form ParseVIParams reads: "%s|%d|%d|%.1f|%d|%.8f" of path, position,
// probability, level, the expiry flag (0 or 1) and the expiry day number (0 when unset),
// always with "." as the decimal separator.
QString FormatVIParams(const TVIParams &Params);

// "-6.48 dB" -> -6.48, clamped to -100 .. 100; 0 when unreadable.
double ParseReplayGainText(const QString &S);
// Kind 1 the track gain (else the album gain), 2 the reverse; the gain plus APreamp.
// False (and ADefault) when the entry has none.
bool GetReplayGainValue(const TPlaylistEntry &Entry, int Kind, int Preamp, int Default, double &Value);
// The BPM rounded to a whole number ("120,5" -> "120"); empty for 0 or unreadable.
QString RoundBPMText(const QString &S);

// The mix point after a scan: the minimum mix plus what a cue-out cuts off the end, or
// the detected point when that is larger.
int CalcMixPoint(int MinMix, int Detected, int LengthMs, int CueOut);
// Shortens a playing duration by the entry's mix overlaps. Entry.CueOut holds the length
// cut off at the end, not a position.
void SubtractMixOverlap(const TPlaylistEntry &Entry, int &Duration);
int SecToMs(float Seconds);

// Whether the day lies in the yearly range of two "yyyy-mm-dd" texts (wrapping over the
// year end); an unset range holds every day.
bool IsDayInDateRange(const QString &FromText, const QString &ToText, int Month, int Day);
// "0, 15,30,45": true when every value is a minute 0..59.
bool ParseMinuteList(const QString &S, QList<int> &Minutes);
