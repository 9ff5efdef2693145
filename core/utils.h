#pragma once
// Small free-standing routines shared across the suite: starting processes, file and
// path tests, locale-independent date texts, the parameters of "tts=" entries, stream
// server and credential texts, text clean-up, decibels, and the media extension lists.
#include "core/formatting.h"
#include "platform/winapi/cmdline.h"
#include "platform/winapi/process.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

// --- Media extensions (lower case, no dot, in this order) -------------------------------
const QStringList &AudioFileExtensions();
const QStringList &VideoFileExtensions();

// --- Processes and shell -------------------------------------------------------------------
// Starts the trimmed command line as a new process without a shell: the line is split
// into program and arguments (vc::SplitCommandLine) and the program is searched on PATH
// when it names no folder. Runs in the caller's folder and environment, with no handles
// but standard input, output and error inherited. Empty text on success (also for an
// empty line, which starts nothing), else the system's error message. AProcess, when
// given, receives the process; otherwise the process runs on unattended.
QString StartProcess(const QString &ACmdLine, vc::ProcessHandle *AProcess = nullptr);
// StartProcess on a background thread; returns at once and the result is dropped.
void StartProgramThrd(const QString &ACmdLine);
// Starts AFile with AParams (split like a command line). There is no elevation on this
// system: the files are the user's own, so the program simply runs as the user. False when
// it could not be started.
bool ShellExecuteElevated(QWidget *AOwner, const QString &AFile, const QString &AParams = {},
                          vc::ProcessHandle *AProcess = nullptr);
// Shows the file selected in the desktop's file manager (its folder when that fails).
void ShowFileInExplorer(QWidget *AOwner, const QString &AFileName);
// Milliseconds since the system started, never going back: the time base of every
// interval measured in the suite.
int64_t GetTickCountMS();

// --- Files and paths ---------------------------------------------------------------------
// Size in bytes of a file that can be opened for reading; 0 when it cannot.
int64_t GetFileSizeSafe(const QString &APath);
// Accepts or refuses a file by its full path.
using TFileFilter = std::function<bool(const QString &APath)>;
// The files of AFolder (hidden ones too), of its sub-folders as well when ARecursive,
// that AFilter accepts (no filter: all). Each folder is listed sorted by name, its entries
// in that order, a sub-folder's files where the sub-folder stands. Linked folders are not
// entered. An empty list when the folder does not exist or cannot be read.
QStringList GetFolderFiles(const QString &AFolder, bool ARecursive, const TFileFilter &AFilter = {});
// True when APath is AFolder or lies inside it. Both are made absolute and canonical
// first (links and ".." resolved; for a path that does not exist yet, its existing
// ancestors), then compared by whole path components, case-sensitively: "/music2/x" is
// not inside "/music", and a link inside the folder that points outside is outside.
bool IsPathInFolder(const QString &APath, const QString &AFolder);
// The canonical form of a path that may not exist yet: its longest existing ancestor
// resolved by the system (links and ".."), the rest resolved by text. Empty when that
// cannot be done safely (a dangling link on the way could point anywhere).
QString CanonicalForCompare(const QString &APath);
// The path with "." and ".." parts resolved by text alone (no links followed); the path
// unchanged when it is empty.
QString CanonicalizePath(const QString &APath);

// --- Dates and times with fixed separators, independent of the locale --------------------
// Reads "yyyy-mm-dd", optionally followed by a blank and "hh:nn" or "hh:nn:ss". The result
// is a local date and time. False for an empty or malformed text or an impossible date.
// The locale's long time format ("tt") without the time-zone name Qt adds to it.
QString LongTimeFormat(const QLocale &ALocale);
bool TryISOStrToDateTime(const QString &S, QDateTime &ADateTime);
bool TryISOStrToDateTime(const QString &S, TDateTime &ADateTime);
// "yyyy-mm-dd hh:nn:ss".
QString DateTimeToISOStr(const QDateTime &ADateTime);
QString DateTimeToISOStr(TDateTime ADateTime);
// An ISO date-time text shown with the locale's short date and long time; empty when it
// does not parse.
QString FormatISODateTime(const QString &S, const QLocale &ALocale = QLocale());

// --- "tts=" entries: "tts=" [rate:voice:language:gender ";"] text ---------------------------
QStringList GetTTSParams(const QString &S);
QString GetTTSParam(const QString &S, int32_t AIndex);
int32_t GetTTSParamInt(const QString &S);   // the rate; 0 when it is not a number
QString GetTTSVoice(const QString &S);
QString GetTTSLanguage(const QString &S);
QString GetTTSGender(const QString &S);
// The entry without its header. With AExpand, the entry is first resolved for ATime as a
// "tts=" item is before it is spoken (macros expanded; a body naming a file replaced by the
// file's text when AAllowFile accepts it), and AError tells why a file was not read.
QString GetTTSText(const QString &S, bool AExpand = false, const QDateTime &ATime = {},
                   const std::function<bool(const QString &)> &AAllowFile = {},
                   QString *AError = nullptr);

// --- Stream server texts and credential fields ----------------------------------------------
// 0 none/host and port, 1 host or host:port/path, 2 host:port,number, 5 "WMA=" text.
int32_t GetServerType(const QString &S);
int32_t GetWMAPort(const QString &S);
int32_t GetWMAMaxClients(const QString &S);
QString GetWMAAddress(const QString &S);
bool IsWMAPublishAddress(const QString &S);
// "user:password": the text before the first ":" (empty without one) ...
QString GetCredentialUser(const QString &S);
// ... and after it (the whole text without a ":").
QString GetCredentialPassword(const QString &S);

// --- Text helpers ----------------------------------------------------------------------------
QString EscapeAmpersands(const QString &S);   // "&" doubled so a caption shows it
QString RemoveAmpersands(const QString &S);
// -1, 0 or 1: comparison in the locale, ignoring case and diacritics.
int32_t CompareTextIgnoreAccents(const QString &A, const QString &B);
// CompareTextIgnoreAccents(A, B) == 0, without the collation where the texts need none.
bool SameTextIgnoreAccents(const QString &A, const QString &B);
// A text with what SameTextIgnoreAccents needs of it made once, for a text compared many
// times; the comparison of two keys answers as SameTextIgnoreAccents of their texts.
struct TAccentKey
{
    QString Text;
    QString Lower;  // case-folded
    QString Folded; // without diacritics, case-folded
    bool Ascii = true;
};
TAccentKey MakeAccentKey(const QString &S);
bool SameTextIgnoreAccents(const TAccentKey &A, const TAccentKey &B);
// The text decomposed (NFD) without its combining marks ("Ångström" -> "Angstrom").
QString RemoveDiacritics(const QString &S);
// Deletes every line that is empty after trimming.
void RemoveEmptyLines(QStringList &AList);
// Shuffles in place (Fisher-Yates); safe to call from any thread.
void ShuffleStrings(QStringList &AList);
// ACount random capital letters A to Z.
QString RandomLetters(int32_t ACount);
// 20 log10(value / reference); -101 for a value of 0 or less.
double AmplitudeToDB(double AValue, double AReference = 1.0);
double DBToAmplitude(double ADecibels);

namespace vc {

// Starts AProgram with AArgs (no shell) as StartProcess does; empty text or the error.
QString StartProcessArgs(const QString &AProgram, const QStringList &AArgs,
                         vc::ProcessHandle *AProcess = nullptr);
// The text for a companion program that did not start: when its file is not there, that
// it is not installed; otherwise AOtherwise.
QString CompanionStartFailure(const QString &AProgram, const QString &AOtherwise);

} // namespace vc
