/*
 * Fills a menu with file-type entries and paints them in the colours stored in the profile. The
 * two halves meet in the integer kept as each action's data: the builder writes it and the style
 * reads it back to find the type. Colours are looked up at paint time, so a changed type shows at
 * the next repaint, while captions and the number of entries change only when the menu is built
 * again.
 */
#include "ui/filetypemenu_widgets.h"

#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace vc {

TColor GetFrameColor(TColor ABackground)
{
    return ColorLuminance(ABackground) > 100 ? ScaleColor(ABackground, -0.5) : ScaleColor(ABackground, 2);
}

namespace {

// Paints the file-type items of one menu in their type's colours; other items as usual.
class TFileTypeMenuStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                     const QWidget *AWidget) const override
    {
        const auto *menu = qobject_cast<const QMenu *>(AWidget);
        const auto *opt = qstyleoption_cast<const QStyleOptionMenuItem *>(AOption);
        const TProfileStd *p = Profile();
        if (AElement != CE_MenuItem || !menu || !opt || !p) {
            QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
            return;
        }
        // The style option carries no action, so the item is found by the centre of its rectangle.
        const QAction *a = menu->actionAt(opt->rect.center());
        const int tag = a ? a->data().toInt() : -1;
        // All (-1) and Music (0) are left to the base style. The upper bound matters because the
        // type list may have become shorter since the menu was filled, and the tag would then
        // point past its end.
        if (!a || a->isSeparator() || tag < 2 || tag >= p->FileTypes->Count()) {
            QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
            return;
        }
        const TPlFileType *t = p->FileTypes->Items(tag);
        const bool selected = opt->state & State_Selected;
        const TColor bg = t->BackColor == clNone ? p->PlaylistBg : t->BackColor;
        TColor fg = t->Color == clNone ? ColorToRGB(p->MainFont->Color) : t->Color;
        // Keep the type's colour when it matches the style's highlighted menu text.
        if (selected && TColorToQColor(fg) == opt->palette.color(QPalette::HighlightedText))
            fg = fg <= 0 ? fg + 1 : fg - 1;
        const QRect r = opt->rect;
        APainter->save();
        APainter->fillRect(r, TColorToQColor(ColorToRGB(bg)));
        APainter->setPen(TColorToQColor(fg));
        const QFontMetrics fm(APainter->font());
        const int y = r.top() + (r.height() - fm.height()) / 2;
        QString caption = a->text();
        caption.remove(QLatin1Char('&'));
        APainter->drawText(QRect(r.left() + ScaleByDPI(16) + 15, y, r.width(), fm.height()), Qt::AlignLeft, caption);
        if (selected) {
            APainter->setPen(TColorToQColor(GetFrameColor(ColorToRGB(bg))));
            // drawRect paints one pixel more than the rectangle's size, so -3 on the far sides
            // matches 2 on the near ones: in an item 100 pixels wide the frame runs from pixel 2
            // to 97.
            APainter->drawRect(r.adjusted(2, 2, -3, -3));
        }
        if (a->isChecked()) {
            QFont f = APainter->font();
            f.setPointSizeF(f.pointSizeF() + 2);
            APainter->setFont(f);
            const QFontMetrics bfm(f);
            // Set again because the frame of a selected item has changed the pen.
            APainter->setPen(TColorToQColor(fg));
            APainter->drawText(QRect(r.left() + ScaleByDPI(8), r.top() + (r.height() - bfm.height()) / 2, r.width(),
                                     bfm.height()),
                               Qt::AlignLeft, QStringLiteral("\u2022"));
        }
        APainter->restore();
    }
};

} // namespace

void CreateFileTypeSubmenu(QMenu *AParent, const std::function<void(int ATag)> &AOnClick, bool AAddAll)
{
    AParent->clear();
    auto add = [&](const QString &ACaption, int ATag) {
        QAction *a = AParent->addAction(ACaption);
        a->setData(ATag);
        // The callback and the tag are captured by value, since a click comes after this function
        // has returned.
        QObject::connect(a, &QAction::triggered, AParent, [AOnClick, ATag] {
            if (AOnClick)
                AOnClick(ATag);
        });
    };
    if (AAddAll)
        add(QStringLiteral("All"), -1);
    add(QStringLiteral("Music"), 0);
    AParent->addSeparator();
    // Index 1 gets no entry, and without a profile the menu holds no user types.
    if (const TProfileStd *p = Profile())
        for (int i = 2; i < p->FileTypes->Count(); ++i)
            add(p->FileTypes->Items(i)->Name, i);
    // One style for every such menu: it lives as long as the application, so no menu can
    // outlive the style it paints with.
    static QPointer<TFileTypeMenuStyle> GStyle;
    // The pointer clears itself when the application deletes the style, so a later call makes a
    // new one. QWidget::setStyle takes no ownership, hence the explicit parent.
    if (!GStyle) {
        GStyle = new TFileTypeMenuStyle();
        GStyle->setParent(qApp);
    }
    AParent->setStyle(GStyle);
}

} // namespace vc
