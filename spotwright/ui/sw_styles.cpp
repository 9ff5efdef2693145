/*
 * Keeps one constant table of nine colour looks and passes it, with its length, to the shared
 * style code. The list of names is built from the same table, so a name offered to the user and
 * the look registered under it come from one row.
 */
#include "spotwright/ui/sw_styles.h"

#include "ui/vc_styles.h"

#include <QColor>
#include <QPalette>
#include <iterator>

namespace vc::sw {

namespace {

// The row order is the order SpotwrightStyleNames returns, so moving a row here moves its name
// there as well.
const vc::TColourLook kLooks[] = {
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
    for (const vc::TColourLook &l : kLooks)
        names << QString::fromLatin1(l.Name);
    return names;
}

void RegisterSpotwrightStyles()
{
    static bool done = false;
    // The flag lives as long as the process, so the table is handed over at most once however many
    // windows ask.
    if (done)
        return;
    done = true;
    // The count is taken from the table itself, so an added row needs no change here.
    vc::RegisterColourLooks(kLooks, int(std::size(kLooks)));
}

} // namespace vc::sw
