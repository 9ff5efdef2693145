#pragma once
// What a screen reader meets in a window, read through QAccessible as the AT-SPI bridge
// reads it: every control that takes the keyboard focus must have a name and a role that
// says what it is, and a control that shows a text or a value must give it.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace vctest {

struct TAccFinding
{
    QString Control; // object name and class
    QString Problem;
};

// Roles that say nothing of what a control is.
inline bool GenericAccessibleRole(QAccessible::Role ARole)
{
    switch (ARole) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Window: return true;
    default: return false;
    }
}

// Roles whose control shows a text or a value a reader must reach.
inline bool ReadableAccessibleRole(QAccessible::Role ARole)
{
    switch (ARole) {
    case QAccessible::StaticText:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::SpinBox:
    case QAccessible::ProgressBar:
    case QAccessible::HotkeyField:
    case QAccessible::ComboBox: return true;
    default: return false;
    }
}

// A control a reader reaches with the Tab key: a focusable widget of the window itself
// (not a part inside another control, as a drop-down's or number box's own edit field).
inline bool FocusableControl(const QWidget *AWidget, const QWidget *AWindow)
{
    if (!(AWidget->focusPolicy() & Qt::TabFocus) || AWidget->window() != AWindow)
        return false;
    for (const QWidget *p = AWidget->parentWidget(); p && p != AWindow; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QKeySequenceEdit *>(p))
            return false;
    if (const QWidget *p = AWidget->parentWidget(); p && p->focusProxy() == AWidget)
        return false;
    return true;
}

inline QString ControlText(const QWidget *AWidget)
{
    return QStringLiteral("%1 (%2)").arg(AWidget->objectName(), QString::fromLatin1(AWidget->metaObject()->className()));
}

// Every finding in AWindow (hidden controls included: a page not shown now is read later).
inline std::vector<TAccFinding> AccessibilityFindings(QWidget *AWindow)
{
    std::vector<TAccFinding> out;
    for (QWidget *w : AWindow->findChildren<QWidget *>()) {
        if (!FocusableControl(w, AWindow))
            continue;
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w);
        if (!acc) {
            out.push_back({ControlText(w), QStringLiteral("no accessible interface")});
            continue;
        }
        if (acc->text(QAccessible::Name).trimmed().isEmpty())
            out.push_back({ControlText(w), QStringLiteral("no name")});
        if (GenericAccessibleRole(acc->role()))
            out.push_back({ControlText(w), QStringLiteral("generic role %1").arg(int(acc->role()))});
        // A plain label's text is its name.
        const bool labelText = acc->role() == QAccessible::StaticText && !acc->text(QAccessible::Name).isEmpty();
        if (ReadableAccessibleRole(acc->role()) && !acc->valueInterface() && !acc->textInterface() && !labelText &&
            acc->role() != QAccessible::ComboBox && acc->text(QAccessible::Value).isEmpty())
            out.push_back({ControlText(w), QStringLiteral("neither text nor value")});
    }
    return out;
}

inline QStringList FindingLines(const std::vector<TAccFinding> &AFindings)
{
    QStringList l;
    for (const TAccFinding &f : AFindings)
        l << f.Control + QStringLiteral(": ") + f.Problem;
    return l;
}

inline int CountFindings(const std::vector<TAccFinding> &AFindings, const QString &AProblemStart)
{
    int n = 0;
    for (const TAccFinding &f : AFindings)
        n += f.Problem.startsWith(AProblemStart) ? 1 : 0;
    return n;
}

} // namespace vctest
