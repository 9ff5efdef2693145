#pragma once
// How lengths, positions and dates are shown, and text made safe for XML answers, file
// names and the fixed-size character fields of records shared with other programs.
// The exact output matters: these texts appear in the interface, in files and in answers
// to outside clients.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>

// A date and time as a day number: days since 1899-12-30, the time of day as the
// fraction. Kept wherever a file, a database column or a peer stores it.
using TDateTime = double;

// --- Lengths and positions (milliseconds) ---------------------------------------------
// "mm:ss.t", or "h:mm:ss.t" from one hour on; 0 gives "00:00.0".
QString FormatTimeTenths(int64_t ms);
// "mm:ss", "h:mm:ss" from one hour on or when AForceHours, "<d><suffix> h:mm:ss" from one
// day on; "error" below 0.
QString FormatDurationMS(int64_t ms, const QString &ADaySuffix = QStringLiteral("d"),
                         bool AForceHours = false);
// Cue-sheet "mm:ss:ff" with 75 frames a second; minutes are not wrapped at 60.
QString FormatCueSheetTime(int64_t ms);

// --- Dates -----------------------------------------------------------------------------
// Replaces, in this order and case-sensitively: %M month name, %D day, %dw weekday name,
// %hp hour 1..12, %h hour 0..23, %m minute, %s second (numbers without leading zeros).
// Names come from ALocale (the user's regional settings by default).
void ExpandDateTimeMacros(QString &S, const QDateTime &ADateTime,
                          const QLocale &ALocale = QLocale());

// --- Text ------------------------------------------------------------------------------
// S on one line: CR LF, then CR, then LF each become one blank.
QString LineBreaksToBlanks(QString S);

// Text made safe for XML content and attribute values: the five markup characters and
// CR, LF, TAB as references; characters XML cannot carry dropped; a lone surrogate
// becomes U+FFFD.
QString XMLEscape(const QString &S);
// S without " * / : < > ? \ and |.
QString RemoveInvalidFileNameChars(const QString &S);
// 1-based position of the last occurrence of Sub in S; 0 when there is none (or Sub is empty).
int32_t RPos(const QString &Sub, const QString &S);
// Natural ("logical") order: runs of digits compare by value, letters without regard to
// case. Negative, 0 or positive.
int32_t CompareStrLogical(const QString &A, const QString &B);

// --- Fixed-size character fields ---------------------------------------------------------
// Buf is a fixed field of MaxLen + 1 bytes (the record layouts shared with other programs
// and the ID3v1 block rely on it). S in the ANSI code page (Windows-1252, "?" for what it
// cannot hold) fills it: a shorter text is followed by a 0 byte and the rest of the field
// is left as it was; a text of MaxLen + 1 bytes or more fills the whole field with no
// terminator. Read such a field back only with AnsiBufToStr and its size.
void StrToAnsiBuf(const QString &S, char *Buf, int32_t MaxLen);
template <std::size_t N>
inline void StrToAnsiBuf(const QString &S, char (&Buf)[N])
{
    static_assert(N > 0);
    StrToAnsiBuf(S, Buf, int32_t(N - 1));
}
// The same with UTF-16 code units (no conversion): Buf holds MaxLen + 1 units.
void StrToWideBuf(const QString &S, char16_t *Buf, int32_t MaxLen);
template <std::size_t N>
inline void StrToWideBuf(const QString &S, char16_t (&Buf)[N])
{
    static_assert(N > 0);
    StrToWideBuf(S, Buf, int32_t(N - 1));
}
// The text of a fixed field: up to its first 0, never beyond ASize.
QString AnsiBufToStr(const char *Buf, int32_t ASize);
QString WideBufToStr(const char16_t *Buf, int32_t ASize);

namespace vc {

// Rounding to the nearest integer with halves to the even neighbour (the suite's Round).
int64_t RoundHalfEven(double AValue);
// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// --- The ANSI code page (Windows-1252) ------------------------------------------------------
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D decode to the control characters of the same
// number, so every byte string survives a round trip.
QString AnsiToString(const QByteArray &ABytes);
// Characters the code page cannot hold become "?" (a surrogate pair becomes one "?").
QByteArray StringToAnsi(const QString &S);
// True when every character of S has a byte of its own in the code page.
bool IsAnsiRepresentable(const QString &S);

// --- Day numbers ----------------------------------------------------------------------------
// The wall-clock date and time of ADateTime as a day number (milliseconds kept).
TDateTime ToTDateTime(const QDateTime &ADateTime);
TDateTime ToTDateTime(const QDate &ADate);
// The day number as a local date and time, rounded to the millisecond. Before 1899-12-30
// the integral part counts days back and the fraction still counts the time forward
// (-1.25 is 1899-12-29 06:00). Invalid for NaN and values beyond year 9999.
QDateTime FromTDateTime(TDateTime AValue);

} // namespace vc
