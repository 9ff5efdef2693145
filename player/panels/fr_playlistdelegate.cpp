/*
 * Paints the cells of the playlist and decides how a row looks. Free functions turn the profile,
 * the row's file type and its state into a background, an outline, a font with colour and an icon
 * number; paint() layers these as fill, icon, content, grid and outline, in that order. Two memos
 * keep painting cheap: FLook holds the text look of the row last painted, and Elided() keeps
 * shortened texts by font and width. FLook is used only while WatchPaints() has a viewport,
 * because eventFilter() drops it at the start of a paint.
 */
#include "player/panels/fr_playlistdelegate.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "data/tags_vctags.h"
#include "playback/filetypes.h"
#include "playback/playlist.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistmodel.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vc {

namespace {

// TColor keeps red in the lowest byte and blue in the highest, the reverse of the usual RRGGBB
// notation.
constexpr TColor clSearchHit = 0x00FFFF;  // yellow
constexpr TColor clDuplicate = 0x0000FF;  // red
constexpr TColor clNonExistent = 0xD313D9; // purple
const QColor GStarGrey(0xB4, 0xB4, 0xB4);
const QString GStars = QStringLiteral("\u2605\u2605\u2605\u2605\u2605");

// Without a player ini the setting counts as on, so a played row is still marked.
bool MarkPlayed(const TPlaylistItem &AItem)
{
    const TPlayerIni *ini = PlayerIni();
    return AItem.Played && (!ini || ini->MarkPlayedFiles);
}

// Compared after conversion, so two different TColor values that convert to the same RGB count as
// equal.
bool SameRGB(TColor A, TColor B)
{
    return TColorToQColor(A).rgb() == TColorToQColor(B).rgb();
}

// Gives the profile font at the pixel size for ADpi, taking its stored height as measured at
// ASavedDpi. The sign of Height is dropped. A height of -11 saved at 96 becomes 11 * 144 / 96 = 16
// pixels at 144, as the integer division cuts the half.
QFont ScaledFont(const TFont &AFont, int ADpi, int ASavedDpi)
{
    QFont f = AFont.ToQFont();
    const int h = qAbs(AFont.Height) * ADpi / qMax(1, ASavedDpi);
    // Qt accepts only pixel sizes above 0; a zero height keeps the size ToQFont() gave.
    if (h > 0)
        f.setPixelSize(h);
    return f;
}

// The baseline of one line centred in ARect.
qreal CenteredBaseline(const QFontMetricsF &AMetrics, const QRect &ARect)
{
    // With top 100, height 20, ascent 12 and descent 4 the baseline is 100 + 2 + 12 = 114.
    return ARect.top() + (ARect.height() - AMetrics.ascent() - AMetrics.descent()) / 2 + AMetrics.ascent();
}

} // namespace

// The table order is a contract with PlaylistImageIndex(), which returns these positions as bare
// numbers, so a new glyph belongs at the end. An index outside 0 to 12 gives a null QChar.
QChar IconGlyph(int AIndex)
{
    // Track, played, scheduled, scheduled played, pre-listen, delete, play, stop, comment,
    // clock, track editor, segue, pause; all in DejaVu Sans (the clock faces and the pause
    // bars of the emoji block are in no font a desktop usually has).
    static const char16_t GGlyphs[] = {u'\u266A', u'\u2713', u'\u25F7', u'\u2714', u'\u260A', u'\u2715', u'\u25B6',
                                       u'\u25A0', u'\u270E', u'\u25F4', u'\u2702', u'\u21C4', u'\u2225'};
    return AIndex >= 0 && AIndex < int(std::size(GGlyphs)) ? QChar(GGlyphs[AIndex]) : QChar();
}

// Later steps override earlier ones: file type, then played, then playing, then search hit. clNone
// means there is nothing to fill.
TColor PlaylistRowBackground(const TPlaylist &APlaylist, const TPlaylistItem &AItem, bool ASearchMatch)
{
    const TProfileStd *p = Profile();
    TColor c = clNone;
    if (const TPlFileType *ft = PlaylistItemFileType(AItem); ft && ft->BackColor != clNone)
        c = ft->BackColor;
    const bool current = APlaylist.CurrentTrack() == &AItem;
    // The current track never takes the played colour. A played colour that looks the same as the
    // list background counts as not set, so it can't wipe out a file type colour; otherwise it
    // replaces one only with PlayedPriorityFT.
    if (p && !current && MarkPlayed(AItem) && p->PlayedBg != clNone && !SameRGB(p->PlayedBg, p->PlaylistBg)) {
        if (p->PlayedPriorityFT || c == clNone)
            c = p->PlayedBg;
    }
    // The playing colour only fills a gap: a file type colour stays on the current track.
    if (p && current && p->PlayingBg != clNone && c == clNone)
        c = p->PlayingBg;
    if (ASearchMatch)
        c = clSearchHit;
    return c;
}

// A duplicate whose file is also flagged non-existent shows the duplicate colour, as there is one
// outline per row.
TColor PlaylistRowOutline(const TPlaylistItem &AItem)
{
    if (AItem.ItemFlags.testFlag(ifDuplicate))
        return clDuplicate;
    if (AItem.ItemFlags.testFlag(ifNonExistent))
        return clNonExistent;
    return clNone;
}

// Builds font and colour in steps that overwrite each other, so their order is the priority. ABase
// supplies whatever no step changes.
TPlaylistTextLook PlaylistRowText(const TPlaylist &APlaylist, const TPlaylistItem &AItem, const QFont &ABase,
                                  bool AHighlighted, TColor ASelectionColor, bool ASearchMatch, int ADpi)
{
    const TProfileStd *p = Profile();
    TPlaylistTextLook l{ABase, p ? TColorToQColor(p->MainFont->Color) : QColor(Qt::black)};
    // White keeps text readable on a dark selection, but it is only a starting value: the file
    // type, playing or played colour below can still replace it.
    if (p && !p->SelectionSystem && AHighlighted && ColorLuminance(ASelectionColor) < 100)
        l.Color = Qt::white;
    const TPlFileType *ft = PlaylistItemFileType(AItem);
    if (ft && ft->Color != clNone)
        l.Color = TColorToQColor(ft->Color);
    const bool voice = IsVoiceTrackItem(AItem.T.Filename, &AItem);
    if (voice)
        l.Font.setItalic(true);
    // Playing comes before played, so a current track already marked as played gets the playing
    // font. Styles are added to what is there, which keeps a voice track italic.
    if (p && APlaylist.CurrentTrack() == &AItem) {
        const TFont &pf = *p->PlayingFont;
        // A playing font without a colour of its own ("none", the default) keeps the main one.
        if (!ft && pf.Color != clNone)
            l.Color = TColorToQColor(pf.Color);
        const QFont f = ScaledFont(pf, ADpi, p->SavedDPI);
        l.Font.setFamily(f.family());
        l.Font.setPixelSize(f.pixelSize());
        l.Font.setBold(l.Font.bold() || f.bold());
        l.Font.setItalic(l.Font.italic() || f.italic());
        l.Font.setUnderline(l.Font.underline() || f.underline());
        l.Font.setStrikeOut(l.Font.strikeOut() || f.strikeOut());
    } else if (p && MarkPlayed(AItem)) {
        // Unlike the playing colour, the played colour also replaces a file type colour, provided
        // it differs from the main font's.
        const TFont &pf = *p->PlayedFont;
        if (pf.Color != p->MainFont->Color && pf.Color != clNone)
            l.Color = TColorToQColor(pf.Color);
        const QFont f = ScaledFont(pf, ADpi, p->SavedDPI);
        // Here the styles are replaced, not added, so voice tracks are left out or they would lose
        // their italic.
        if (!voice && pf.Style != p->MainFont->Style) {
            l.Font.setBold(f.bold());
            l.Font.setItalic(f.italic());
            l.Font.setUnderline(f.underline());
            l.Font.setStrikeOut(f.strikeOut());
        }
        l.Font.setFamily(f.family());
        l.Font.setPixelSize(f.pixelSize());
    }
    // Last, so that text on the yellow search background is black whatever colour was chosen
    // above.
    if (ASearchMatch)
        l.Color = Qt::black;
    return l;
}

// Returns a position in the IconGlyph() table, or -1 for no icon. The main column is tested first,
// so whichever column holds that role shows the row's state instead of its own button.
int PlaylistImageIndex(const TPlaylistItem &AItem, int ACol, int AMainColumn)
{
    const bool playable = AItem.Playable();
    if (ACol == AMainColumn) {
        // Comments and hour markers must be tested before the playable check, which would
        // otherwise be able to leave them without an icon.
        if (AItem.Kind == TPlaylistItemKind::ikComment)
            return 8;
        if (AItem.Kind == TPlaylistItemKind::ikHourMarker)
            return 9;
        if (!playable)
            return -1;
        const bool played = MarkPlayed(AItem);
        // The combined state goes first: a played, scheduled row gives 3, while testing played
        // alone first would give 1.
        if (played && AItem.Scheduled)
            return 3;
        if (played)
            return 1;
        return AItem.Scheduled ? 2 : 0;
    }
    // Stop, delete and pause (18, 20 and 44) show on any row; pre-listen, play, track editor and
    // segue need a playable one.
    switch (ACol) {
    case 18:
        return 7;
    case 20:
        return 5;
    case 44:
        return 12;
    case 19:
        return playable ? 4 : -1;
    case 29:
        return playable ? 6 : -1;
    case 40:
        return playable ? 10 : -1;
    case 41:
        return playable ? 11 : -1;
    default:
        return -1;
    }
}

// Draws ARating in half stars, so 10 fills all five. True only when stars were drawn; false for an
// unset rating, which draws nothing, and for a narrow cell, which gets the number.
bool DrawRatingStars(QPainter *APainter, const QRect &ARect, const QFont &AFont, const QColor &AColor, int ARating)
{
    if (ARating <= 0)
        return false;
    QFont f = AFont;
    // A font sized in pixels reports a point size of -1, so QFontInfo supplies the real one before
    // the 2 points are added.
    f.setPointSizeF((f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(AFont).pointSizeF()) + 2);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    const QFontMetrics fm(f);
    const int width = fm.horizontalAdvance(GStars);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    APainter->save();
    if (ARect.width() < width) {
        APainter->setFont(AFont);
        APainter->setPen(AColor);
        APainter->drawText(ARect, flags, QString::number(ARating));
        APainter->restore();
        return false;
    }
    // Two passes over the same place: all five stars in grey, then again in the text colour,
    // clipped to the rated part.
    APainter->setFont(f);
    APainter->setPen(GStarGrey);
    APainter->drawText(ARect, flags, GStars);
    const int star = fm.horizontalAdvance(GStars.left(1));
    QRect fill = ARect;
    // Rating 7 with stars 12 pixels wide gives 7 * 12 / 2 + 1 = 43 pixels: three stars, half of
    // the fourth and one pixel more.
    fill.setWidth(qMin(ARect.width(), ARating * star / 2 + 1));
    APainter->setClipRect(fill, Qt::IntersectClip);
    APainter->setPen(AColor);
    APainter->drawText(ARect, flags, GStars);
    APainter->restore();
    return true;
}

// ---- TPlaylistDelegate -----------------------------------------------------------------------

TPlaylistDelegate::TPlaylistDelegate(TPlaylistModel *AModel, QObject *AParent)
    : QStyledItemDelegate(AParent), FModel(AModel)
{
}

// Paints one cell completely without calling the base class, so selection, grid and outline have
// to be drawn here. A row without an item is left unpainted.
void TPlaylistDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                              const QModelIndex &AIndex) const
{
    const TPlaylistItem *item = FModel->Item(AIndex.row());
    if (!item || !FModel->Playlist())
        return;
    const TPlaylist &pl = *FModel->Playlist();
    const int col = AIndex.column();
    // SearchMatch may be unset, in which case no row is a hit.
    const bool hit = SearchMatch && SearchMatch(item);
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    const bool hot = AOption.state.testFlag(QStyle::State_MouseOver);
    const QRect r = AOption.rect;

    // Background: the chosen colour, else the selection or the list's own.
    const TColor bg = PlaylistRowBackground(pl, *item, hit);
    const QPalette &pal = AOption.palette;
    if (selected)
        APainter->fillRect(r, pal.brush(AOption.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                    : QPalette::Inactive,
                                        QPalette::Highlight));
    else if (bg != clNone)
        APainter->fillRect(r, TColorToQColor(bg));

    const int dpi = AOption.widget ? AOption.widget->logicalDpiY() : 96;
    const bool highlighted = selected || hot;
    // The cells of a row share one look, so it is worked out again only when the row or one of
    // these inputs changes. Profile settings, the current track and the played state are not
    // compared; a change in them shows because eventFilter() clears the memo at the next paint.
    // Without a watched viewport nothing would clear it, so it is then rebuilt for each cell.
    if (!FViewport || !FLook || FLook->Item != item || FLook->Highlighted != highlighted || FLook->SearchMatch != hit
        || FLook->Dpi != dpi || FLook->Base != AOption.font) {
        TPlaylistTextLook l =
            PlaylistRowText(pl, *item, AOption.font, highlighted, QColorToTColor(pal.color(QPalette::Highlight)), hit, dpi);
        FLook = TLookMemo{item, highlighted, hit, dpi, AOption.font, std::move(l)};
    }
    const TPlaylistTextLook &look = FLook->Look;
    QRect textRect = r.adjusted(2, 0, -2, 0);
    const int icon = PlaylistImageIndex(*item, col, MainColumn);
    if (icon >= 0) {
        // The icon gets a box as wide as the row is high, at most 18 pixels. In a 22 pixel row
        // with the cell at x 100, the box starts at 102 and the text at 102 + 18 + 2 = 122. The
        // glyph uses the painter's own font, so playing or played fonts don't resize it.
        const int w = qMin(r.height(), 18);
        APainter->save();
        APainter->setPen(look.Color);
        const QChar glyph = IconGlyph(icon);
        const QFontMetricsF fm(APainter->font());
        APainter->drawText(QPointF(textRect.left() + (w - fm.horizontalAdvance(glyph)) / 2, CenteredBaseline(fm, r)),
                           QString(glyph));
        APainter->restore();
        textRect.setLeft(textRect.left() + w + 2);
    }
    // Tags take the list's plain font, not the row's look; rating and text follow the look.
    if (col == pcTags) {
        TVcTags::PaintTagsCell(APainter, textRect, AOption.font, item->T.TagsList, PlaylistTagNames());
    } else if (col == pcRating) {
        DrawRatingStars(APainter, textRect, look.Font, look.Color, item->T.Rating);
    } else {
        QString text = PlaylistCellText(pl, AIndex.row(), col, FModel->Playback());
        // A single line, as every whitespace shows as a space (looked at before any change:
        // writing would copy the shared text).
        const auto breaks = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; };
        if (std::any_of(text.cbegin(), text.cend(), breaks))
            std::replace_if(text.begin(), text.end(), breaks, u' ');
        if (!text.isEmpty()) {
            APainter->save();
            APainter->setFont(look.Font);
            APainter->setPen(look.Color);
            // One line from its baseline: the rectangle form lays the text out first, which
            // costs a second shaping of every cell.
            const QFontMetricsF fm(look.Font);
            // Elided() already keeps the text within the width, so a clip is needed only when the
            // font is taller than the cell.
            if (fm.height() > textRect.height())
                APainter->setClipRect(textRect, Qt::IntersectClip);
            APainter->drawText(QPointF(textRect.left(), CenteredBaseline(fm, textRect)),
                               Elided(text, look.Font, textRect.width()));
            APainter->restore();
        }
    }
    // Grid: horizontal lines whenever the profile asks for a grid, vertical ones too
    // unless it asks for horizontal lines only.
    if (const TProfileStd *p = Profile(); p && p->PlaylistGrid) {
        APainter->save();
        APainter->setPen(pal.color(QPalette::Mid));
        APainter->drawLine(r.bottomLeft(), r.bottomRight());
        if (!p->PlaylistGridHorz)
            APainter->drawLine(r.topRight(), r.bottomRight());
        APainter->restore();
    }
    // The outline spans the row: each cell draws its part of it.
    if (const TColor o = PlaylistRowOutline(*item); o != clNone) {
        // With a view, the rectangle is that of the whole row across the viewport and the clip
        // keeps this cell's share, so inner cells draw no vertical edges. Without one the cell
        // gets a box of its own.
        const auto *view = qobject_cast<const QAbstractItemView *>(AOption.widget);
        const QRect row(view ? 0 : r.left(), r.top(), view ? view->viewport()->width() : r.width(), r.height());
        APainter->save();
        APainter->setClipRect(r);
        APainter->setPen(TColorToQColor(o));
        APainter->setBrush(Qt::NoBrush);
        // drawRect() reaches one pixel beyond the given width and height, hence 3 on the far sides
        // against 2 on the near ones. A row 800 wide is drawn from x 2 to 797, leaving two pixels
        // free at both ends.
        APainter->drawRect(row.adjusted(2, 2, -3, -3));
        APainter->restore();
    }
}

// Returns AText cut to AWidth with an ellipsis on the right, measuring a combination of font, text
// and width only while it isn't remembered. Both limits empty a whole store instead of removing
// single entries: a fifth font drops all fonts, a full text store only its own font's texts.
QString TPlaylistDelegate::Elided(const QString &AText, const QFont &AFont, int AWidth) const
{
    constexpr qsizetype kKept = 2048; // a few screens of cells
    constexpr qsizetype kFonts = 4;   // the list's, the playing and the played row's, italic
    auto memo = std::find_if(FElided.begin(), FElided.end(), [&](const TElidedMemo &m) { return m.Font == AFont; });
    if (memo == FElided.end()) {
        if (FElided.size() >= kFonts)
            FElided.clear();
        FElided.append(TElidedMemo{AFont, {}});
        // Taken afresh after the append, as the earlier iterator was the end and may no longer be
        // valid.
        memo = FElided.end() - 1;
    } else if (memo->Texts.size() >= kKept) {
        memo->Texts.clear();
    }
    // The width is part of the key because the same text is cut differently in another column or
    // after a resize.
    const std::pair<QString, int> key(AText, AWidth);
    if (const auto it = memo->Texts.constFind(key); it != memo->Texts.constEnd())
        return it.value();
    const QString e = QFontMetricsF(AFont).elidedText(AText, Qt::ElideRight, AWidth);
    memo->Texts.insert(key, e);
    return e;
}

// Moves the paint watch to AViewport; null ends it, and paint() then stops reusing looks. The old
// look is dropped so that none outlives the change.
void TPlaylistDelegate::WatchPaints(QWidget *AViewport)
{
    if (FViewport)
        FViewport->removeEventFilter(this);
    FViewport = AViewport;
    FLook.reset();
    if (FViewport)
        FViewport->installEventFilter(this);
}

bool TPlaylistDelegate::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The viewport is no editor: the base class's editor handling stays out of it.
    if (AWatched == FViewport) {
        // A filter runs before the viewport handles the event, so the look is cleared before the
        // first cell is painted. Returning false lets the paint go on.
        if (AEvent->type() == QEvent::Paint)
            FLook.reset();
        return false;
    }
    return QStyledItemDelegate::eventFilter(AWatched, AEvent);
}

// The height is the same for all rows and doesn't depend on their fonts, so a larger playing font
// doesn't make its row taller.
QSize TPlaylistDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(50, RowHeight);
}

// Shows the cell's hint when it is too wide for the cell. Events other than tooltips, and rows
// without an item, go to the base class.
bool TPlaylistDelegate::helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                                  const QModelIndex &AIndex)
{
    if (!AEvent || AEvent->type() != QEvent::ToolTip || !FModel->Playlist() || !FModel->Item(AIndex.row()))
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const int col = AIndex.column();
    QString hint = PlaylistCellHint(*FModel->Playlist(), AIndex.row(), col, FModel->Playback());
    // Measured in the list's font against the full cell width; a hint exactly as wide as the cell
    // counts as not fitting.
    const bool fits = QFontMetrics(AOption.font).horizontalAdvance(hint) < AOption.rect.width();
    // The last-played and tags columns show their hint even when it would fit.
    if (col != pcLastPlayed && col != pcTags && fits)
        hint.clear();
    // Hiding takes away a tooltip left from another cell. The event counts as handled either way,
    // so the base class doesn't show one of its own.
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(AEvent->globalPos(), hint, AView);
    return true;
}

} // namespace vc
