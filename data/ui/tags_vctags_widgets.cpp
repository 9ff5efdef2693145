/*
 * Paints one list row as a coloured chip and keeps dialog sizes in an ini file. The drawing goes
 * in layers, each over the one before: base, selection or hover bar, chip, label, frame, check-box
 * picture. They are placed from one item rectangle, whose height comes from the font and not from
 * the row. The size functions get the file name from TVcTags and do nothing without it.
 */
#include "data/ui/tags_vctags_widgets.h"

#include "core/uihelpers.h"

#include <QFontMetrics>
#include <QModelIndex>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

void TVcTagsWidgets::LVCustomDrawItemProc(QPainter *ACanvas, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex,
                                   bool &DefaultDraw, const TTagsImageParams &AParams, TColor ABgColor)
{
    DefaultDraw = false;
    const QRect bounds = AOption.rect;
    const QFontMetrics fm(AOption.font);
    const QString text = QStringLiteral(" %1 ").arg(AIndex.data(Qt::DisplayRole).toString());
    ACanvas->save();
    ACanvas->setClipRect(bounds);
    ACanvas->setFont(AOption.font);
    ACanvas->fillRect(bounds, AOption.palette.base());
    const int one = ScaleByDPI(1);
    // With ScaleByDPI leaving values as they are, a font height of 16 and a row 200 wide from x =
    // 0 give an item 18 high, from x = 1 and 197 wide. The label then starts at x = 19 with check
    // boxes and at x = 1 without.
    const QRect item(bounds.left() + one, bounds.top(), bounds.width() - ScaleByDPI(2) - one,
                     fm.height() + ScaleByDPI(2));
    const bool dark = ColorLuminance(AParams.BgColor) < 100;
    if (AOption.state & QStyle::State_Selected)
        ACanvas->fillRect(item, vc::TColorToQColor(dark ? 0x2D2D2D : 0xF0F0F0));
    else if (AOption.state & QStyle::State_MouseOver)
        ACanvas->fillRect(item, vc::TColorToQColor(dark ? 0x2D2D2D : 0xF5F5F5));

    const bool checkBoxes = AOption.features & QStyleOptionViewItem::HasCheckIndicator;
    // The label starts after the check-box area (a square of the item's height).
    const int labelX = bounds.left() + (checkBoxes ? item.height() + one : one);
    const TColor chip = ABgColor == clNone ? TColor(AIndex.data(Qt::UserRole).toUInt()) : ABgColor;
    const QRect chipRect(labelX, item.top(), fm.horizontalAdvance(text), item.height());
    ACanvas->fillRect(chipRect, vc::TColorToQColor(chip));
    ACanvas->setPen(vc::TColorToQColor(TVcTags::GetTrackTagFontColor(chip)));
    ACanvas->drawText(chipRect.translated(0, one), Qt::AlignLeft | Qt::AlignTop, text);
    if (AOption.state & QStyle::State_Selected) {
        ACanvas->setPen(vc::TColorToQColor(0x646464));
        // The outline reaches one pixel past the given width and height, so the rectangle is made
        // one smaller to keep the frame inside the item.
        ACanvas->drawRect(item.adjusted(0, 0, -1, -1));
    }
    if (checkBoxes && AParams.ImageList) {
        const bool checked = AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked ||
                             (AOption.state & QStyle::State_On);
        const int idx = checked ? AParams.IdxChecked : AParams.IdxUnchecked;
        // An index outside the list leaves the check-box area blank, while the label keeps its
        // place.
        if (idx >= 0 && idx < AParams.ImageList->size()) {
            const QPixmap &pic = AParams.ImageList->at(idx);
            const QRect area = QRect(bounds.left(), item.top(), labelX - bounds.left(), item.height())
                                   .adjusted(ScaleByDPI(2), ScaleByDPI(2), -ScaleByDPI(2), -ScaleByDPI(2));
            ACanvas->drawPixmap(area.left(), item.top() + (item.height() - pic.height()) / 2, pic);
        }
    }
    ACanvas->restore();
}

void TVcTagsWidgets::ReadFormPos(QWidget *F, const QString &Section)
{
    const QString file = TVcTags::FormPosFile();
    if (file.isEmpty() || !F)
        return;
    // The current size goes in as the default, so a missing section leaves the form as it is.
    int w = F->width(), h = F->height();
    vc::ReadIniSize(file, Section, w, h);
    F->resize(w, h);
}

void TVcTagsWidgets::WriteFormPos(QWidget *F, const QString &Section)
{
    const QString file = TVcTags::FormPosFile();
    if (file.isEmpty() || !F)
        return;
    vc::WriteIniSize(file, Section, F->width(), F->height());
}

