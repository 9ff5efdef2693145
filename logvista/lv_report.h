#pragma once
// The reports over the daily play reports: the period's files are read in name (date)
// order, their track plays kept with the time each really played, and made into a list
// of every play or one row per file with its play count; then filtered, sorted and laid
// out in the columns the user chose.
//
//   TReportRequest r;  r.FirstDay = ...; r.Fields = {0, 1, 7};
//   TReport rep = BuildReport(r, ini);      // rows, columns, summary text
//   QString v = rep.Value(0, 2);            // the row's text in column 2
#include "core/playlistentry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TReportsIni;

namespace vc::lv {

// One row of a report. A kept line of a play report is already its row (its displayed
// title in Rep_title, LenR its played time), so a year of plays is held once, not copied.
struct TSongInfo
{
    QString FN;
    QString Rep_title;
    int32_t PlayCount = 1; // -1 for entries that cannot be counted
    TPlaylistEntry T;
    int32_t Len = 0;
    int32_t LenR = 0;
    QString StTime;
    QDateTime StTimeF;
};
using TReportItem = TSongInfo;

struct TReportField
{
    QString Caption;
    QString Key;
    QString WidthHint; // characters; empty: an equal share of the free width
};

constexpr int BaseFieldCount = 19;
constexpr int MaxReportFields = 15;
constexpr int FieldPlaycount = 6;
constexpr int FieldLength = 7;

// The 19 standard fields, then one per custom field name ("vcfield1".. "vcfield5").
QList<TReportField> AvailableReportFields(const QStringList &ACustomNames);
// The captions of AFields from the section "Report.Captions" of the language file: key "F"
// and the position (from 0); a missing key keeps the caption.
QStringList TranslatedFieldCaptions(const QString &ALangFile, const QList<TReportField> &AFields);
// The position in AvailableReportFields of a stored field number (-(k+1) is custom field
// k); -1 when there is no such field.
int FieldPosition(int AStored, int AAvailableCount);
// The stored number of available position APos.
int StoredFieldNumber(int APos);

// The report's duration text: "––:––" for 0 or less, "h:mm:ss" from one hour, else "mm:ss".
QString ReportDurationText(int64_t AMs);
// A duration attribute: "s", "m:s" or "h:m:s" (0 for a part that is not a number).
int32_t ParseDurationText(const QString &AText);
// Reads the TRACK element of a report line into AEntry; false when it is not one.
bool ParseTrackAttributes(const QString &AText, TPlaylistEntry &AEntry);

// Lines of the daily report files of [AFirst, ALast] in AFolder, taken in name order, each
// with the file's day put in front of its time. Files outside the period are not opened.
QStringList ReadReportFiles(const QString &AFolder, const QDate &AFirst, const QDate &ALast);
// The track plays of ALines within [AStart, AEnd] with their played times. Lines whose time
// cannot be read are left out and counted in AUnreadable.
std::vector<TReportItem> ParseReportLines(const QStringList &ALines, const QDateTime &AStart,
                                          const QDateTime &AEnd, int *AUnreadable = nullptr);
std::vector<TSongInfo> CreatePlaycountReport(std::vector<TReportItem> AItems);
std::vector<TSongInfo> CreateListReport(std::vector<TReportItem> AItems, bool ACountPlays);

// Where a row's missing track information and length come from.
struct TTrackSources
{
    std::function<void(const QString &AFN, TPlaylistEntry &AEntry)> TrackInfo;
    std::function<int64_t(const QString &AFN)> MediaDuration;
    // The tag library and the audio library, for files that exist.
    static TTrackSources Default();
};
void CompleteSongInfo(std::vector<TSongInfo> &ARows, bool ALengthSelected, const TTrackSources &ASources);

struct TReportFilters
{
    bool FileTypes = false;     // only the chosen types
    QString FileTypeIds;        // one Id a line; an empty first line is "Music"
    bool FileName = false;
    QString FileNameText;
    bool Title = false;
    QString TitleText;
};
void ApplyFilters(std::vector<TSongInfo> &ARows, const TReportFilters &AFilters);
// ASortField 0 keeps the order, n sorts by standard field n-1.
void SortSongList(std::vector<TSongInfo> &ARows, int ASortField, bool ADescending);

struct TReportRequest
{
    QDate FirstDay;
    QDate LastDay;
    int StartHour = 0;
    int EndHour = 23;
    bool ListReport = false;
    QList<int> Fields; // stored numbers
    int SortField = 0;
    bool Descending = false;
    TReportFilters Filters;
    bool Landscape = false;
    bool PageNumbers = true;
    bool SplitPages = true;
    QString Folder; // empty: the report folder
    QStringList CustomNames;
    // The window's (translated) caption of each available field, by position; the
    // standard captions where empty.
    QStringList Captions;
};
// The request of the stored settings (fields, sort, type, page and filters) for a period.
TReportRequest RequestFromSettings(const TReportsIni &AIni, const QDate &AFirst, const QDate &ALast,
                                   int AStartHour, int AEndHour);

struct TReportColumn
{
    TReportField Field;
    double Left = 0;  // 1/96 inch
    double Width = 0;
};

struct TReport
{
    std::vector<TSongInfo> Rows;
    std::vector<TReportColumn> Columns;
    bool ListReport = false;
    bool Landscape = false;
    bool PageNumbers = true;
    bool SplitPages = true;
    QString DateText;    // the footer's period
    QString SummaryText; // "Total duration: ..." (list report)
    bool TooManyFields = false;
    int Unreadable = 0;
    int Days = 0;               // day report files of the period
    QStringList UnreadableDays; // those that could not be read: "path (why)"

    // The text of ARow in column AColumn.
    QString Value(size_t ARow, size_t AColumn) const;
    // Whether the column's values come from the files' tags or the report's texts.
    bool IsTextColumn(size_t AColumn) const;
};

// The text of field AKey for one row; throws on an unknown custom field number.
QString FieldValue(const TSongInfo &ARow, const QString &AKey);

// Usable width of the data band: 718.11 (190 mm) portrait, scaled by 27.7/19 landscape.
double UsableWidth(bool ALandscape);
// Places the fields' columns: a width hint is hint x 9, the rest share what is left.
std::vector<TReportColumn> LayoutReportColumns(const QList<TReportField> &AFields, bool ALandscape);

// Reads, builds, completes, filters, lays out and sorts.
TReport BuildReport(const TReportRequest &ARequest, const TTrackSources &ASources = TTrackSources::Default());

} // namespace vc::lv
