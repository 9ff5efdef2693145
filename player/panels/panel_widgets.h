#pragma once
// Small builders the panels' dialogs share: named labels and buttons as the window
// declares them, and the preparation every dialog gets when it is first shown.
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "ui/interfacestrings_widgets.h"

#include <QLabel>
#include <QString>

namespace vc {

inline QLabel *NamedLabel(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *l = new QLabel(ACaption, AParent);
    l->setObjectName(QLatin1String(AName));
    return l;
}

// A dialog button that Enter does not press unless it is made the default.
inline TSuButtonAcc *NamedButton(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *b = new TSuButtonAcc(ACaption, AParent);
    b->setObjectName(QLatin1String(AName));
    b->setAutoDefault(false);
    return b;
}

// Once, when the window is first shown: its section of the language file, then (unless
// AFormSettings is off) the profile's settings for secondary windows.
inline void PrepareFormOnce(QWidget *AForm, const QString &ASection, bool &AShown, bool AFormSettings = true)
{
    if (AShown)
        return;
    AShown = true;
    TranslateForm(AForm, ASection, false);
    if (AFormSettings)
        ApplyFormSettings(AForm);
}

} // namespace vc
