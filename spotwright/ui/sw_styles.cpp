#include "spotwright/ui/sw_styles.h"

#include "ui/vc_styles.h"

#include <QColor>
#include <QPalette>

namespace vc::sw {

namespace {

struct TLook
{
    const char *Name;
    QColor Window, Base, Text, Button, Highlight;
};

QPalette PaletteOf(const TLook &L)
{
    QPalette p;
    const bool dark = L.Window.lightness() < 110;
    const QColor light = dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    p.setColor(QPalette::Window, L.Window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, L.Base);
    p.setColor(QPalette::AlternateBase, L.Base.darker(dark ? 80 : 106));
    p.setColor(QPalette::Text, L.Text);
    p.setColor(QPalette::Button, L.Button);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::Highlight, L.Highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, L.Base);
    p.setColor(QPalette::ToolTipText, L.Text);
    p.setColor(QPalette::PlaceholderText, dark ? QColor(150, 150, 150) : QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    return p;
}

const TLook kLooks[] = {
    {"Amethyst Kamri", QColor(226, 219, 236), QColor(246, 242, 250), QColor(40, 24, 56), QColor(214, 202, 230), QColor(122, 76, 160)},
    {"Carbon", QColor(48, 48, 48), QColor(32, 32, 32), QColor(225, 225, 225), QColor(62, 62, 62), QColor(0, 120, 190)},
    {"Charcoal dark slate", QColor(44, 50, 56), QColor(30, 35, 40), QColor(220, 226, 230), QColor(58, 66, 74), QColor(74, 110, 140)},
    {"Luna", QColor(236, 233, 216), QColor(255, 255, 255), QColor(0, 0, 0), QColor(224, 228, 240), QColor(49, 106, 197)},
    {"Windows10 Blue", QColor(220, 232, 246), QColor(255, 255, 255), QColor(16, 16, 16), QColor(204, 222, 244), QColor(0, 99, 177)},
    {"Windows10 Green", QColor(222, 240, 226), QColor(255, 255, 255), QColor(16, 16, 16), QColor(204, 232, 212), QColor(16, 124, 16)},
    {"Sapphire Kamri", QColor(214, 226, 242), QColor(244, 248, 253), QColor(14, 30, 60), QColor(198, 214, 238), QColor(30, 80, 170)},
    {"Turquoise Gray", QColor(216, 226, 226), QColor(246, 250, 250), QColor(24, 40, 40), QColor(200, 216, 216), QColor(0, 150, 150)},
    {"Windows10 SlateGray", QColor(60, 68, 76), QColor(42, 48, 54), QColor(226, 230, 234), QColor(74, 84, 94), QColor(96, 125, 139)},
};

} // namespace

QStringList SpotwrightStyleNames()
{
    QStringList names;
    for (const TLook &l : kLooks)
        names << QString::fromLatin1(l.Name);
    return names;
}

void RegisterSpotwrightStyles()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const TLook &l : kLooks) {
        vc::TNamedStyle s;
        s.Name = QString::fromLatin1(l.Name);
        s.Palette = PaletteOf(l);
        vc::RegisterNamedStyle(s);
    }
}

} // namespace vc::sw
