/*
 * Builds the button row from left to right in its own horizontal layout, then nests that layout in
 * the caller's, which takes ownership of it.
 */
#include "player/playout/ui/dialogbuttons.h"

#include "controls/suaccessible.h"

#include <QBoxLayout>

namespace vc {

void AddOkCancelRow(QWidget *ADialog, QBoxLayout *ARoot, TSuButtonAcc *&AOK, TSuButtonAcc *&ACancel,
                    std::initializer_list<QWidget *> ALeading)
{
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : ALeading)
        buttons->addWidget(w);
    AOK = new TSuButtonAcc(QStringLiteral("OK"), ADialog);
    AOK->setObjectName(QStringLiteral("btOK"));
    AOK->setDefault(true);
    ACancel = new TSuButtonAcc(QStringLiteral("Cancel"), ADialog);
    ACancel->setObjectName(QStringLiteral("btCancel"));
    // Takes the spare width, so the two buttons stay at the right edge even with an empty
    // ALeading.
    buttons->addStretch();
    buttons->addWidget(AOK);
    buttons->addWidget(ACancel);
    ARoot->addLayout(buttons);
}

} // namespace vc
