#pragma once
// How a playlist row looks: its background, font and text colour, outline, icon, the rating
// stars and the tag chips. The look is worked out from the item itself when it is painted;
// nothing is kept per row beyond one paint of the list.
#include "core/uihelpers.h" // TColor

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QPainter;
class TPlaylist;
class TPlaylistItem;

namespace vc {

class TPlaylistModel;

// The chosen row background (clNone: the list's own). ASearchMatch: the row is a hit of
// the active search.
TColor PlaylistRowBackground(const TPlaylist &APlaylist, const TPlaylistItem &AItem, bool ASearchMatch);
// The outline of a duplicate (red) or missing (purple) row; clNone for none.
TColor PlaylistRowOutline(const TPlaylistItem &AItem);

struct TPlaylistTextLook
{
    QFont Font;
    QColor Color;
};
// The font and text colour of a row. ABase is the list's font; AHighlighted: a selected or
// hot row; ASelectionColor: the list's focused-selection colour; ADpi: the frame's DPI.
TPlaylistTextLook PlaylistRowText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, const QFont &ABase,
                                  bool AHighlighted, TColor ASelectionColor, bool ASearchMatch, int ADpi);

// Icon of a cell (the image list's index), -1 for none.
int PlaylistImageIndex(const TPlaylistItem &AItem, int ACol, int AMainColumn);
// The character drawn for an icon index; a null one beyond the list.
QChar IconGlyph(int AIndex);

// Five stars, grey, then filled in AColor to half a star per rating point. A cell too
// narrow for them shows the number. True when stars were drawn.
bool DrawRatingStars(QPainter *APainter, const QRect &ARect, const QFont &AFont, const QColor &AColor,
                     int ARating);

class TPlaylistDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TPlaylistDelegate(TPlaylistModel *AModel, QObject *AParent = nullptr);

    // Whether the row is a hit of the frame's active search.
    std::function<bool(const TPlaylistItem *AItem)> SearchMatch;
    int MainColumn = 1;
    int RowHeight = 18;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override;

    // The list's viewport: a row's font and colour are then worked out once per paint of
    // it, not once per cell (every paint starts afresh).
    void WatchPaints(QWidget *AViewport);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TLookMemo
    {
        const TPlaylistItem *Item = nullptr;
        bool Highlighted = false;
        bool SearchMatch = false;
        int Dpi = 0;
        QFont Base;
        TPlaylistTextLook Look;
    };
    // The cell's text cut to its width, kept for the screens that follow (a repaint shows
    // mostly the same cells).
    QString Elided(const QString &AText, const QFont &AFont, int AWidth) const;

    TPlaylistModel *FModel;
    QObject *FViewport = nullptr;
    mutable std::optional<TLookMemo> FLook;
    struct TElidedMemo
    {
        QFont Font;
        QHash<std::pair<QString, int>, QString> Texts;
    };
    mutable QList<TElidedMemo> FElided; // one per font a row shows in (a few)
};

} // namespace vc
