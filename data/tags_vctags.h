#pragma once
// Track tags: short words (moods, rotations) chosen from the station's list of tag
// definitions in "tagslist.lst", each with a colour. TVcTags reads the list, answers the
// tag filters of track selection, orders tag sets by the list, paints tags as coloured
// chips, and names the window-position file of the tag dialogs (whose sizes, and the chips
// of their lists, are in data/ui/tags_vctags_widgets.h).
//
// A track's tags travel as one text: the names separated by tab characters.
#include "core/uihelpers.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFont;
class QPainter;
class QRect;
class QWidget;

struct TVcTrackTag
{
    QString Name;
    TColor Color = 0xFFFFFF; // 0x00BBGGRR
};
using TVcTrackTags = QList<TVcTrackTag>;

// Tag name to colour; names compare without regard to case.
class TTagColorDictionary
{
public:
    void Add(const QString &AName, TColor AColor) { FMap.insert(AName.toLower(), AColor); }
    bool Contains(const QString &AName) const { return FMap.contains(AName.toLower()); }
    bool TryGetValue(const QString &AName, TColor &AColor) const;
    int Count() const { return int(FMap.size()); }

private:
    QHash<QString, TColor> FMap;
};


using TInitTagFormCallback = void (*)(QWidget *AForm);

class TVcTags
{
public:
    TVcTags() = delete;

    // One entry per section of the list file, in file order; empty when the file does not
    // exist. A file that cannot be read shows "Unable to load list of tags: " and the
    // reason, and gives what was read.
    static TVcTrackTags LoadVcTrackTags(const QString &FN);
    static std::unique_ptr<TTagColorDictionary> GetTagColors(const QString &FN);
    // White on dark chips (luminance below 150), black on light ones.
    static TColor GetTrackTagFontColor(TColor ABackColor);

    // The filters compare exactly (case and accents count); ATrack is split at tabs.
    static bool ContainsAllTags(const QStringList &ASearch, const QString &ATrack);
    static bool ContainsAnyTags(const QStringList &ASearch, const QString &ATrack);
    static bool ContainsNoneOfTags(const QStringList &ASearch, const QString &ATrack);

    // Puts ATags in the order of the master list, with its spelling; names not in the list
    // and duplicates go.
    static void SortTagsStringList(QStringList &ATags, const QStringList &ATagsList);
    static void SortTagsStringList(QStringList &ATags, const TVcTrackTags &ATagsList);

    // Chips of the tab-separated tags inside a cell (the cell's own background stays
    // between them); "..." where the next chip does not fit.
    static void PaintTagsCell(QPainter *ACanvas, const QRect &ARect, const QFont &AFont, const QString &ATags,
                              const TVcTrackTags &ATagsList);
    // The window-position file ("windowpos.ini" in the data folder; empty: none).
    static void SetFormPosFile(const QString &AFileName);
    static QString FormPosFile();

    static void SetInitFormCallback(TInitTagFormCallback ACallback);
    static bool HasInitFormCallback();
    static void CallInitFormCallback(QWidget *AForm);
};

namespace vc {

// One chip of a cell.
struct TTagChip
{
    QString Text;   // " name "
    int X = 0;
    int Width = 0;
    TColor Back = 0xFFFFFF;
    TColor Fore = 0;
};
struct TTagChipLayout
{
    QList<TTagChip> Chips;
    int TextY = 0;
    bool Ellipsis = false;
    int EllipsisX = 0;
};
// Where the chips of a cell go: AGap between chips (and before the first), AOnePixel the
// scaled pixel, ATextWidth measures a text, ATextHeight is the height of "Wy".
TTagChipLayout LayoutTagsCell(const QString &ATags, const TVcTrackTags &ATagsList, int ACellWidth,
                              int ACellHeight, int AGap, int AOnePixel,
                              const std::function<int(const QString &)> &ATextWidth, int ATextHeight);

// The text of a file whose encoding a byte-order mark tells (UTF-8, UTF-16 LE or BE),
// Windows-1252 without one.
QString DecodeTextWithBOM(const QByteArray &ABytes);

// "W" and "H" of a section of an INI file; the defaults when missing or not numbers.
void ReadIniSize(const QString &AFile, const QString &ASection, int &AWidth, int &AHeight);
// Sets "W" and "H" of the section and saves the file at once (other sections and keys
// stay); false when it cannot be saved.
bool WriteIniSize(const QString &AFile, const QString &ASection, int AWidth, int AHeight);

} // namespace vc
