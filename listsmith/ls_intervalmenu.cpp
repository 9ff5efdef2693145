/*
 * Offers fixed repeat intervals and writes the chosen one into a spin box that is set anew for
 * each popup, then runs the handler given with it.
 */
#include "listsmith/ls_intervalmenu.h"

#include "ui/uihelpers_widgets.h"

#include <QSpinBox>

// Runs parallel to the texts in the constructor, by index: entry 8 is "5 days", 5 * 1440 = 7200.
// Change both together.
const int TIntervalMenu::Minutes[10] = {60, 180, 360, 720, 1440, 2160, 2880, 4320, 7200, 10080};

TIntervalMenu::TIntervalMenu(QWidget *AParent) : QMenu(AParent)
{
    setObjectName(QStringLiteral("pmInterval"));
    static const char *const texts[10] = {"1 hour",   "3 hours", "6 hours", "12 hours", "24 hours",
                                          "36 hours", "2 days",  "3 days",  "5 days",   "1 week"};
    for (int i = 0; i < 10; ++i) {
        QAction *a = addAction(QString::fromLatin1(texts[i]));
        a->setObjectName(QStringLiteral("miInterval%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { Choose(i); });
    }
}

void TIntervalMenu::SetTarget(QSpinBox *ATarget, std::function<void()> AOnChosen)
{
    FTarget = ATarget;
    FOnChosen = std::move(AOnChosen);
    // A target that goes away leaves no dangling pointer behind.
    if (ATarget)
        connect(ATarget, &QObject::destroyed, this, [this, ATarget] {
            // The menu may have been given another target since; the end of an earlier one must
            // not clear the newer.
            if (FTarget == ATarget) {
                FTarget = nullptr;
                FOnChosen = {};
            }
        });
}

void TIntervalMenu::PopupFor(QSpinBox *ATarget, std::function<void()> AOnChosen, QWidget *AButton)
{
    SetTarget(ATarget, std::move(AOnChosen));
    PopupMenuBelow(AButton, this);
}

void TIntervalMenu::Choose(int AIndex)
{
    if (!FTarget || AIndex < 0 || AIndex >= 10)
        return;
    // The spin box limits the value to its own range, so its maximum must allow 10080 for "1
    // week".
    FTarget->setValue(Minutes[AIndex]);
    if (FOnChosen)
        FOnChosen();
}
