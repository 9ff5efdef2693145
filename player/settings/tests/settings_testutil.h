#pragma once
// Helpers the settings dialogs' tests share.
#include "player/panels/tests/panel_testutil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace settingstest {

// Message boxes answered without a window, each remembered as "Caption: Text".
using paneltest::BoxRecorder;

inline QWidget *FocusTarget(QWidget *AWidget)
{
    while (AWidget && AWidget->focusProxy())
        AWidget = AWidget->focusProxy();
    return AWidget;
}

// The inputs a user works with: enabled and shown, taking the keyboard focus. A line edit
// inside a combo or spin box belongs to it.
inline QList<QWidget *> Inputs(QWidget *AForm)
{
    QList<QWidget *> r;
    for (QWidget *w : AForm->findChildren<QWidget *>()) {
        if (!w->isEnabled() || !w->isVisibleTo(AForm) || w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget())
                                             || qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                             || qobject_cast<QKeySequenceEdit *>(w->parentWidget())))
            continue;
        if (w->focusPolicy() & Qt::TabFocus)
            r << w;
    }
    return r;
}

// Shows the window and walks it with Tab: the inputs without a spoken name and those Tab
// never reaches, one line each; empty when every input is named and reached.
inline QStringList KeyboardFaults(QWidget *AForm)
{
    QStringList faults;
    AForm->show();
    AForm->activateWindow();
    QApplication::setActiveWindow(AForm);
    if (!QTest::qWaitForWindowActive(AForm))
        return {QStringLiteral("the window never became active")};
    const QList<QWidget *> inputs = Inputs(AForm);
    for (QWidget *w : inputs) {
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w);
        if (!acc || acc->text(QAccessible::Name).trimmed().isEmpty())
            faults << QStringLiteral("no name: %1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    QSet<QWidget *> reached;
    if (!inputs.isEmpty())
        inputs.first()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < inputs.size() * 2 + 10; ++i) {
        QWidget *f = QApplication::focusWidget();
        if (!f)
            break;
        reached.insert(FocusTarget(f));
        QTest::keyClick(f, Qt::Key_Tab);
    }
    // Tab enters a group of radio buttons at its checked one; the arrows move within it.
    auto groupReached = [&](QWidget *AWidget) {
        auto *r = qobject_cast<QRadioButton *>(AWidget);
        if (!r || !r->autoExclusive())
            return false;
        for (QWidget *o : reached)
            if (qobject_cast<QRadioButton *>(o) && o->parentWidget() == r->parentWidget())
                return true;
        return false;
    };
    for (QWidget *w : inputs)
        if (!reached.contains(w) && !groupReached(w))
            faults << QStringLiteral("not reached by Tab: %1 (%2)").arg(w->objectName(), w->metaObject()->className());
    return faults;
}

} // namespace settingstest
