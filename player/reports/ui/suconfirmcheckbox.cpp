#include "player/reports/ui/suconfirmcheckbox.h"

TSuConfirmCheckBox::TSuConfirmCheckBox(const QString &AText, QWidget *AParent) : QCheckBox(AText, AParent) {}

// Every user toggle (click, space key, accessibility action) goes through here.
void TSuConfirmCheckBox::nextCheckState()
{
    bool allow = true;
    if (OnBeforeChange)
        OnBeforeChange(this, allow);
    if (allow)
        QCheckBox::nextCheckState();
}
