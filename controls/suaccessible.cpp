#include "controls/suaccessible.h"

#include "controls/subutton.h"
#include "core/formatting.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QToolButton>
#include <QTextBlock>
#include <QTextCursor>
#include <mutex>

namespace vc {
// Whether the interface is a painted control's own (not a plain widget's made too early).
bool IsReadableInterface(QAccessibleInterface *AAcc);
// Whether the interface is a marked toggle's own.
bool IsClickToggle(QAccessibleInterface *AAcc);
} // namespace vc

namespace vc {

QString EditFamilyName(const QWidget *AControl, const TAccessibleLabelLink &ALink)
{
    if (const QLabel *label = ALink.AssociateLabel())
        return label->text();
    return AControl ? AControl->accessibleName() : QString();
}

QString ProviderNameText(const QWidget *AControl)
{
    if (const auto *st = qobject_cast<const TSuStaticText *>(AControl)) {
        if (!st->AccessibleDescription().isEmpty())
            return st->AccessibleDescription() + QLatin1Char(' ') + st->Caption();
        return st->Caption();
    }
    if (const auto *bt = qobject_cast<const TSuButtonAcc *>(AControl)) {
        const QString text = bt->text();
        if (!text.isEmpty())
            return text == QLatin1String("...") ? QStringLiteral("Select") : text;
        return bt->toolTip();
    }
    return {};
}

QString ProviderName(const QWidget *AControl)
{
    const QString s = ProviderNameText(AControl);
    if (!s.isEmpty() || !AControl)
        return s;
    return AControl->objectName();
}

void NotifyAccessibleStateChanged(QWidget *AControl, bool AChecked)
{
    if (!AControl || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = AChecked;
    changed.pressed = !AChecked;
    QAccessibleStateChangeEvent ev(AControl, changed);
    QAccessible::updateAccessibility(&ev);
}

void NotifyAccessibleTextChanged(QWidget *AControl, const QString &AOld, const QString &ANew)
{
    // Not only while a reader listens: Qt hands the event to whichever handler is set.
    if (!AControl || AOld == ANew)
        return;
    // The whole text is replaced: a reader re-reads it rather than a stale part of it.
    QAccessibleTextUpdateEvent text(AControl, 0, AOld, ANew);
    QAccessible::updateAccessibility(&text);
    QAccessibleValueChangeEvent value(AControl, ANew);
    QAccessible::updateAccessibility(&value);
}

void NotifyAccessibleValueChanged(QWidget *AControl, const QVariant &AValue)
{
    if (!AControl)
        return;
    QAccessibleValueChangeEvent ev(AControl, AValue);
    QAccessible::updateAccessibility(&ev);
}

void AdoptAccessibleInterface(QWidget *AControl)
{
    InstallAccessibleControls();
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(AControl);
    if (acc && !IsReadableInterface(acc))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(acc));
}

void ClickOnAccessibleToggle(QAbstractButton *AButton)
{
    InstallAccessibleControls();
    AButton->setProperty("vcClickOnToggle", true);
    // A caption set earlier made the platform's interface already (its name change event).
    if (QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(AButton); acc && !IsClickToggle(acc))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(acc));
}

} // namespace vc

namespace {

// A number the spoken text of a slider gives ("+3", "1.5"), else the fallback.
double SpokenNumber(const QString &AText, double AFallback)
{
    bool ok = false;
    const double v = AText.trimmed().toDouble(&ok);
    return ok ? v : AFallback;
}

// What every interface here shares: no children, no actions, nothing settable from
// outside; state from the widget as it is now.
class TAccBase : public QAccessibleWidget
{
public:
    TAccBase(QWidget *AWidget, QAccessible::Role ARole) : QAccessibleWidget(AWidget, ARole) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override {}
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::ActionInterface)
            return nullptr;
        return QAccessibleWidget::interface_cast(AType);
    }
};

// ---- the edit family ------------------------------------------------------------------------

class TAccEditFamily : public TAccBase
{
public:
    TAccEditFamily(QWidget *AWidget, QAccessible::Role ARole, const vc::TAccessibleLabelLink *ALink)
        : TAccBase(AWidget, ARole), FLink(ALink)
    {
    }

    QString text(QAccessible::Text AText) const override
    {
        switch (AText) {
        case QAccessible::Name: return vc::EditFamilyName(widget(), *FLink);
        case QAccessible::Description: return widget()->accessibleDescription();
        case QAccessible::Value: return Value();
        default: return {};
        }
    }

protected:
    virtual QString Value() const = 0;

private:
    const vc::TAccessibleLabelLink *FLink;
};

// Read access to the text of a one-line edit field, so a screen reader can move
// through it by character, word and line.
class TAccLineEditFamily : public TAccEditFamily, public QAccessibleTextInterface
{
public:
    using TAccEditFamily::TAccEditFamily;

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TextInterface)
            return Edit() ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
        return TAccEditFamily::interface_cast(AType);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = TAccEditFamily::state();
        if (const QLineEdit *e = Edit()) {
            s.editable = !e->isReadOnly();
            s.readOnly = e->isReadOnly();
            s.selectableText = true;
            if (e->echoMode() != QLineEdit::Normal)
                s.passwordEdit = true;
        }
        return s;
    }

    // QAccessibleTextInterface
    void selection(int AIndex, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = 0;
        const QLineEdit *e = Edit();
        if (AIndex == 0 && e && e->hasSelectedText()) {
            *AStart = e->selectionStart();
            *AEnd = *AStart + int(e->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit() && Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int AStart, int AEnd) override { setSelection(0, AStart, AEnd); }
    void removeSelection(int) override
    {
        if (QLineEdit *e = Edit())
            e->deselect();
    }
    void setSelection(int, int AStart, int AEnd) override
    {
        if (QLineEdit *e = Edit())
            e->setSelection(AStart, AEnd - AStart);
    }
    int cursorPosition() const override { return Edit() ? Edit()->cursorPosition() : 0; }
    void setCursorPosition(int APos) override
    {
        if (QLineEdit *e = Edit())
            e->setCursorPosition(APos);
    }
    QString text(int AStart, int AEnd) const override
    {
        if (AStart > AEnd)
            return {};
        return Shown().mid(AStart, AEnd - AStart);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int AOffset) const override
    {
        const QLineEdit *e = Edit();
        if (!e)
            return {};
        const QFontMetrics fm(e->font());
        const QString s = Shown();
        const QRect cr = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor rectangle tells where the text stands now; offsets are measured from it.
        const int cursorX = fm.horizontalAdvance(s.left(e->cursorPosition()));
        const int x = cr.center().x() - cursorX + fm.horizontalAdvance(s.left(AOffset));
        const int w = AOffset < s.size() ? fm.horizontalAdvance(s.at(AOffset)) : 1;
        return QRect(e->mapToGlobal(QPoint(x, cr.top())), QSize(w, cr.height()));
    }
    int offsetAtPoint(const QPoint &APoint) const override
    {
        const QLineEdit *e = Edit();
        return e ? const_cast<QLineEdit *>(e)->cursorPositionAt(e->mapFromGlobal(APoint)) : -1;
    }
    void scrollToSubstring(int, int AEnd) override { setCursorPosition(AEnd); }
    QString attributes(int AOffset, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = AOffset;
        return {};
    }

    using TAccEditFamily::text;

protected:
    virtual QLineEdit *Edit() const = 0;
    QString Value() const override { return Edit() ? Edit()->text() : QString(); }

private:
    QString Shown() const
    {
        const QLineEdit *e = Edit();
        if (!e)
            return {};
        return e->echoMode() == QLineEdit::Normal ? e->text() : e->displayText();
    }
};

class TAccEdit : public TAccLineEditFamily
{
public:
    explicit TAccEdit(TSuEdit *AEdit) : TAccLineEditFamily(AEdit, QAccessible::EditableText, AEdit) {}

protected:
    QLineEdit *Edit() const override { return static_cast<TSuEdit *>(widget()); }
};

class TAccNumberBox : public TAccLineEditFamily
{
public:
    explicit TAccNumberBox(TSuNumberBox *ABox) : TAccLineEditFamily(ABox, QAccessible::EditableText, ABox) {}

protected:
    QLineEdit *Edit() const override { return static_cast<TSuNumberBox *>(widget())->Edit(); }
    QString Value() const override { return static_cast<TSuNumberBox *>(widget())->text(); }
};

class TAccComboBox : public TAccLineEditFamily
{
public:
    explicit TAccComboBox(TSuComboBox *ABox) : TAccLineEditFamily(ABox, QAccessible::ComboBox, ABox) {}

protected:
    QLineEdit *Edit() const override { return static_cast<TSuComboBox *>(widget())->lineEdit(); }
    QString Value() const override { return static_cast<TSuComboBox *>(widget())->currentText(); }
};

class TAccMemo : public TAccEditFamily, public QAccessibleTextInterface
{
public:
    explicit TAccMemo(TSuMemo *AMemo) : TAccEditFamily(AMemo, QAccessible::EditableText, AMemo) {}

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return TAccEditFamily::interface_cast(AType);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = TAccEditFamily::state();
        s.multiLine = true;
        s.editable = !Memo()->isReadOnly();
        s.readOnly = Memo()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    void selection(int AIndex, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = 0;
        const QTextCursor c = Memo()->textCursor();
        if (AIndex == 0 && c.hasSelection()) {
            *AStart = c.selectionStart();
            *AEnd = c.selectionEnd();
        }
    }
    int selectionCount() const override { return Memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int AStart, int AEnd) override { setSelection(0, AStart, AEnd); }
    void removeSelection(int) override
    {
        QTextCursor c = Memo()->textCursor();
        c.clearSelection();
        Memo()->setTextCursor(c);
    }
    void setSelection(int, int AStart, int AEnd) override
    {
        QTextCursor c = Memo()->textCursor();
        c.setPosition(AStart);
        c.setPosition(AEnd, QTextCursor::KeepAnchor);
        Memo()->setTextCursor(c);
    }
    int cursorPosition() const override { return Memo()->textCursor().position(); }
    void setCursorPosition(int APos) override
    {
        QTextCursor c = Memo()->textCursor();
        c.setPosition(std::clamp(APos, 0, characterCount()));
        Memo()->setTextCursor(c);
    }
    QString text(int AStart, int AEnd) const override
    {
        if (AStart > AEnd)
            return {};
        return Memo()->toPlainText().mid(AStart, AEnd - AStart);
    }
    int characterCount() const override { return int(Memo()->toPlainText().size()); }
    QRect characterRect(int AOffset) const override
    {
        QTextCursor c(Memo()->document());
        c.setPosition(std::clamp(AOffset, 0, characterCount()));
        const QRect r = Memo()->cursorRect(c);
        return QRect(Memo()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &APoint) const override
    {
        return Memo()->cursorForPosition(Memo()->viewport()->mapFromGlobal(APoint)).position();
    }
    void scrollToSubstring(int, int AEnd) override
    {
        setCursorPosition(AEnd);
        Memo()->ensureCursorVisible();
    }
    QString attributes(int AOffset, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = AOffset;
        return {};
    }

    using TAccEditFamily::text;

protected:
    QString Value() const override { return Memo()->toPlainText(); }

private:
    TSuMemo *Memo() const { return static_cast<TSuMemo *>(widget()); }
};

class TAccTrackBar : public TAccEditFamily, public QAccessibleValueInterface
{
public:
    explicit TAccTrackBar(TSuTrackBar *ABar) : TAccEditFamily(ABar, QAccessible::Slider, ABar) {}

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return TAccEditFamily::interface_cast(AType);
    }
    // The numbers are those the spoken text gives (an upside-down band's +3 is 3, not the
    // position -3), so a reader that reads the number says what the window shows. The range
    // is scaled as the position is (negated, tenths); at position 0 the scale is unknown and
    // taken as 1.
    QVariant currentValue() const override { return SpokenNumber(Bar()->AccessibleValue(), Bar()->Position()); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return std::max(Bar()->Min() * Scale(), Bar()->Max() * Scale()); }
    QVariant minimumValue() const override { return std::min(Bar()->Min() * Scale(), Bar()->Max() * Scale()); }
    QVariant minimumStepSize() const override { return std::abs(Bar()->singleStep() * Scale()); }

protected:
    QString Value() const override { return Bar()->AccessibleValue(); }

private:
    TSuTrackBar *Bar() const { return static_cast<TSuTrackBar *>(widget()); }
    double Scale() const
    {
        const int p = Bar()->Position();
        if (p == 0)
            return 1;
        const double s = SpokenNumber(Bar()->AccessibleValue(), p) / p;
        return s == 0 ? 1 : s;
    }
};

class TAccHotKey : public TAccEditFamily, public vc::TReadOnlyText
{
public:
    explicit TAccHotKey(TSuStdHotKey *AKey) : TAccEditFamily(AKey, QAccessible::HotkeyField, AKey) {}

    // The shortcut it holds is read as its text too (an empty field reads as empty).
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return TAccEditFamily::interface_cast(AType);
    }
    using TAccEditFamily::text;

protected:
    QString Value() const override { return static_cast<TSuStdHotKey *>(widget())->Text(); }
    QString Shown() const override { return Value(); }
};

// ---- the picture and colour buttons -------------------------------------------------------

// Press (and, for a check button, Toggle) run the button's click, as a mouse press does.
class TAccClickable : public TAccBase
{
public:
    TAccClickable(QWidget *AWidget, QAccessible::Role ARole, bool ACheckable)
        : TAccBase(AWidget, ARole), FCheckable(ACheckable)
    {
    }

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::ActionInterface)
            return QAccessibleWidget::interface_cast(AType);
        return TAccBase::interface_cast(AType);
    }
    QStringList actionNames() const override
    {
        if (Checkable())
            return {pressAction(), toggleAction()};
        return {pressAction()};
    }
    void doAction(const QString &AName) override
    {
        if (!widget()->isEnabled())
            return;
        if (AName == pressAction() || (Checkable() && AName == toggleAction()))
            Click();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    virtual bool Checkable() const { return FCheckable; }
    virtual void Click() = 0;

private:
    bool FCheckable;
};

class TAccPictureButton : public TAccClickable
{
public:
    explicit TAccPictureButton(TSuButton *AButton) : TAccClickable(AButton, QAccessible::PushButton, false) {}

    QAccessible::Role role() const override
    {
        return Button()->CheckButton() ? QAccessible::CheckBox : QAccessible::PushButton;
    }
    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name)
            return Button()->Caption().isEmpty() ? Button()->toolTip() : Button()->Caption();
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = TAccBase::state();
        s.checkable = Button()->CheckButton();
        s.checked = Button()->CheckButton() && Button()->Down();
        s.pressed = Button()->Pressed();
        return s;
    }

protected:
    bool Checkable() const override { return Button()->CheckButton(); }
    void Click() override { Button()->Click(); }

private:
    TSuButton *Button() const { return static_cast<TSuButton *>(widget()); }
};

class TAccColourButton : public TAccClickable
{
public:
    explicit TAccColourButton(TSuButton2 *AButton) : TAccClickable(AButton, QAccessible::CheckBox, true) {}

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name)
            return Button()->Caption().isEmpty() ? Button()->toolTip() : Button()->Caption();
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = TAccBase::state();
        s.checkable = true;
        s.checked = Button()->Down();
        return s;
    }

protected:
    void Click() override { Button()->Click(); }

private:
    TSuButton2 *Button() const { return static_cast<TSuButton2 *>(widget()); }
};

// ---- static texts and dialog buttons ------------------------------------------------------------

class TAccProvider : public TAccClickable, public vc::TReadOnlyText
{
public:
    explicit TAccProvider(QWidget *AControl) : TAccClickable(AControl, QAccessible::Pane, false) {}

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        // A dialog button is pressed ("OK", "Cancel", "..."); a static text is read.
        if (AType == QAccessible::ActionInterface)
            return Button() ? TAccClickable::interface_cast(AType) : nullptr;
        if (AType == QAccessible::TextInterface)
            return Button() ? nullptr : static_cast<QAccessibleTextInterface *>(this);
        return TAccClickable::interface_cast(AType);
    }
    QStringList actionNames() const override { return Button() ? TAccClickable::actionNames() : QStringList(); }

    QAccessible::Role role() const override
    {
        const QWidget *w = widget();
        // The link label is known by its class name alone.
        if (qstrcmp(w->metaObject()->className(), "TSuURLLabel") == 0)
            return QAccessible::Link;
        if (qobject_cast<const TSuStaticText *>(w))
            return QAccessible::StaticText;
        if (qobject_cast<const TSuButtonAcc *>(w))
            return QAccessible::PushButton;
        return QAccessible::Pane;
    }
    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name)
            return vc::ProviderName(widget());
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = TAccBase::state();
        const QWidget *w = widget();
        s.focusable = w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
        if (const auto *b = qobject_cast<const QPushButton *>(w)) {
            s.pressed = b->isDown();
            s.defaultButton = b->isDefault();
        }
        return s;
    }

protected:
    void Click() override
    {
        if (QPushButton *b = Button())
            b->click();
    }
    QString Shown() const override { return vc::ProviderName(widget()); }

private:
    QPushButton *Button() const { return qobject_cast<QPushButton *>(widget()); }
};

// ---- the suite's painted controls and marked toggles ----------------------------------------

class TAccReadable : public TAccBase, public vc::TReadOnlyText, public QAccessibleValueInterface
{
public:
    TAccReadable(QWidget *AWidget, vc::IAccessibleReadable *AReadable)
        : TAccBase(AWidget, AReadable->AccessibleRole()), FReadable(AReadable)
    {
    }

    QAccessible::Role role() const override { return FReadable->AccessibleRole(); }
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::ValueInterface)
            return Ranged() ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        if (AType == QAccessible::TextInterface)
            return Ranged() ? nullptr : static_cast<QAccessibleTextInterface *>(this);
        return TAccBase::interface_cast(AType);
    }
    QString text(QAccessible::Text AText) const override
    {
        switch (AText) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? widget()->toolTip() : widget()->accessibleName();
        case QAccessible::Description: return widget()->accessibleDescription();
        case QAccessible::Value: {
            const QString t = FReadable->AccessibleText();
            int lo = 0, hi = 0, v = 0;
            if (t.isEmpty() && FReadable->AccessibleRange(lo, hi, v))
                return QString::number(v);
            return t;
        }
        default: return {};
        }
    }

    QVariant currentValue() const override { return Range(2); }
    void setCurrentValue(const QVariant &AValue) override { FReadable->SetAccessiblePosition(AValue.toInt()); }
    QVariant maximumValue() const override { return Range(1); }
    QVariant minimumValue() const override { return Range(0); }
    QVariant minimumStepSize() const override { return 1; }

protected:
    QString Shown() const override { return FReadable->AccessibleText(); }

private:
    bool Ranged() const
    {
        int lo = 0, hi = 0, v = 0;
        return FReadable->AccessibleRange(lo, hi, v);
    }
    int Range(int AWhich) const
    {
        int r[3] = {0, 0, 0};
        FReadable->AccessibleRange(r[0], r[1], r[2]);
        return r[AWhich];
    }
    vc::IAccessibleReadable *FReadable;
};

// The label that names a control: one of the window's labels whose buddy it is.
QString BuddyText(const QWidget *AControl)
{
    for (const QLabel *l : AControl->window()->findChildren<QLabel *>())
        if (l->buddy() == AControl) {
            QString t = l->text();
            t.remove(QLatin1Char('&'));
            return t;
        }
    return {};
}

// A plain drop-down, named after its accessibleName or its label: Qt names one on this
// platform after its current entry, so a reader heard "UTF8 BOM" instead of "Encoding".
class TAccNamedCombo : public QAccessibleWidget
{
public:
    explicit TAccNamedCombo(QComboBox *ABox) : QAccessibleWidget(ABox, QAccessible::ComboBox) {}

    int childCount() const override { return Box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int AIndex) const override
    {
        if (AIndex == 0)
            return QAccessible::queryAccessibleInterface(Box()->view());
        if (AIndex == 1 && Box()->lineEdit())
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        if (!AChild)
            return -1;
        if (AChild->object() == Box()->view())
            return 0;
        if (Box()->lineEdit() && AChild->object() == Box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text AText) const override
    {
        switch (AText) {
        case QAccessible::Name: {
            const QString n = widget()->accessibleName();
            return n.isEmpty() ? BuddyText(widget()) : n;
        }
        case QAccessible::Value: return Box()->currentText();
        case QAccessible::Description: return QAccessibleWidget::text(AText);
        default: return {};
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Box()->view()->isVisible();
        s.editable = Box()->isEditable();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &AName) override
    {
        if (AName != showMenuAction() && AName != pressAction())
            return;
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *Box() const { return static_cast<QComboBox *>(widget()); }
};

} // namespace

bool vc::IsReadableInterface(QAccessibleInterface *AAcc) { return dynamic_cast<TAccReadable *>(AAcc) != nullptr; }

namespace {

// A marked toggle: Qt's own toggle action only flips the check and skips the click.
class TAccClickToggle : public QAccessibleWidget
{
public:
    explicit TAccClickToggle(QAbstractButton *AButton) : QAccessibleWidget(AButton, QAccessible::Button) {}

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            QString t = Button()->text();
            t.remove(QLatin1Char('&'));
            return t.isEmpty() ? Button()->toolTip() : t;
        }
        if (AText == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(AText);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = Button()->isCheckable();
        s.checked = Button()->isChecked();
        s.pressed = Button()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        if (Button()->isCheckable())
            return {pressAction(), toggleAction()};
        return {pressAction()};
    }
    void doAction(const QString &AName) override
    {
        if (Button()->isEnabled() && (AName == pressAction() || AName == toggleAction()))
            Button()->click();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAbstractButton *Button() const { return static_cast<QAbstractButton *>(widget()); }
};

} // namespace

bool vc::IsClickToggle(QAccessibleInterface *AAcc) { return dynamic_cast<TAccClickToggle *>(AAcc) != nullptr; }

namespace {

// A program's window built on a plain widget: Qt gives it the generic client role, which a
// reader announces as a "filler" rather than as the window it is.
bool PlainWindow(const QWidget *AWidget)
{
    if (!AWidget->isWindow() || (AWidget->windowType() != Qt::Window && AWidget->windowType() != Qt::Widget))
        return false;
    for (const QMetaObject *mo = AWidget->metaObject(); mo; mo = mo->superClass())
        if (mo->className()[0] == 'Q')
            return qstrcmp(mo->className(), "QWidget") == 0;
    return false;
}

QAccessibleInterface *ControlsFactory(const QString &, QObject *AObject)
{
    if (!AObject || !AObject->isWidgetType())
        return nullptr;
    if (auto *w = qobject_cast<TSuEdit *>(AObject))
        return new TAccEdit(w);
    if (auto *w = qobject_cast<TSuNumberBox *>(AObject))
        return new TAccNumberBox(w);
    if (auto *w = qobject_cast<TSuComboBox *>(AObject))
        return new TAccComboBox(w);
    if (auto *w = qobject_cast<TSuMemo *>(AObject))
        return new TAccMemo(w);
    if (auto *w = qobject_cast<TSuTrackBar *>(AObject))
        return new TAccTrackBar(w);
    if (auto *w = qobject_cast<TSuStdHotKey *>(AObject))
        return new TAccHotKey(w);
    if (auto *w = qobject_cast<TSuButton *>(AObject))
        return new TAccPictureButton(w);
    if (auto *w = qobject_cast<TSuButton2 *>(AObject))
        return new TAccColourButton(w);
    if (qobject_cast<TSuStaticText *>(AObject) || qobject_cast<TSuButtonAcc *>(AObject))
        return new TAccProvider(static_cast<QWidget *>(AObject));
    if (auto *r = dynamic_cast<vc::IAccessibleReadable *>(AObject))
        return new TAccReadable(static_cast<QWidget *>(AObject), r);
    if (auto *b = qobject_cast<QAbstractButton *>(AObject)) {
        // A picture-only button is named after its hint, as the suite's own buttons are.
        const bool hintOnly = (qobject_cast<QToolButton *>(b) || qobject_cast<QPushButton *>(b)) &&
                              b->text().isEmpty() && b->accessibleName().isEmpty() && !b->toolTip().isEmpty();
        if (b->property("vcClickOnToggle").toBool() || hintOnly)
            return new TAccClickToggle(b);
    }
    if (auto *c = qobject_cast<QComboBox *>(AObject))
        return new TAccNamedCombo(c);
    if (PlainWindow(static_cast<QWidget *>(AObject)))
        return new QAccessibleWidget(static_cast<QWidget *>(AObject), QAccessible::Window);
    return nullptr;
}

} // namespace

namespace vc {

void InstallAccessibleControls()
{
    // Moved behind the factory the widget module installs with the application, so that
    // plain drop-downs and buttons get the interfaces here rather than the platform's.
    QAccessible::removeFactory(&ControlsFactory);
    QAccessible::installFactory(&ControlsFactory);
}

} // namespace vc

// Every program's plain drop-downs and picture buttons are named too, not only windows
// that place one of the suite's controls: installed again once the application is built.
namespace {
void InstallAtStartUp()
{
    vc::InstallAccessibleControls();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { vc::InstallAccessibleControls(); },
                              Qt::QueuedConnection);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(InstallAtStartUp)

// ---- the controls ----------------------------------------------------------------------------

TSuEdit::TSuEdit(QWidget *AParent) : QLineEdit(AParent) { vc::InstallAccessibleControls(); }

TSuComboBox::TSuComboBox(QWidget *AParent) : QComboBox(AParent) { vc::InstallAccessibleControls(); }

TSuNumberBox::TSuNumberBox(QWidget *AParent) : QDoubleSpinBox(AParent)
{
    vc::InstallAccessibleControls();
    setDecimals(0);
    setSingleStep(1);
    ApplyRange();
    setValue(0);
}

void TSuNumberBox::SetMode(TNumberBoxMode AValue)
{
    FMode = AValue;
    setDecimals(FMode == TNumberBoxMode::nbmInteger ? 0 : FDecimal);
}

void TSuNumberBox::SetDecimal(int AValue)
{
    FDecimal = std::max(0, AValue);
    if (FMode == TNumberBoxMode::nbmFloat)
        setDecimals(FDecimal);
}

void TSuNumberBox::SetMinValue(double AValue)
{
    FMinValue = AValue;
    ApplyRange();
}

void TSuNumberBox::SetMaxValue(double AValue)
{
    FMaxValue = AValue;
    ApplyRange();
}

int TSuNumberBox::ValueInt() const { return int(vc::RoundHalfEven(value())); }

void TSuNumberBox::ApplyRange()
{
    if (FMinValue == 0 && FMaxValue == 0)
        setRange(-1e15, 1e15);
    else
        setRange(FMinValue, std::max(FMinValue, FMaxValue));
}

TSuMemo::TSuMemo(QWidget *AParent) : QPlainTextEdit(AParent) { vc::InstallAccessibleControls(); }

TSuTrackBar::TSuTrackBar(QWidget *AParent) : QSlider(Qt::Horizontal, AParent)
{
    vc::InstallAccessibleControls();
    setRange(0, 10);
    setPageStep(2);
}

QString TSuTrackBar::AccessibleValue()
{
    QString s = QString::number(value());
    if (OnGetAccessibleValue)
        OnGetAccessibleValue(this, s);
    return s;
}

TSuStdHotKey::TSuStdHotKey(QWidget *AParent) : QKeySequenceEdit(AParent)
{
    vc::InstallAccessibleControls();
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this] {
        const QKeySequence seq = keySequence();
        if (seq.count() > 1) {
            // One shortcut only: the last chord typed replaces the earlier ones.
            setKeySequence(QKeySequence(seq[seq.count() - 1]));
            return; // the change comes round again
        }
        const QKeyCombination now = HotKey();
        if (now != FLast) {
            FLast = now;
            OnChange(this);
        }
    });
}

QKeyCombination TSuStdHotKey::HotKey() const
{
    const QKeySequence seq = keySequence();
    return seq.isEmpty() ? QKeyCombination() : seq[0];
}

void TSuStdHotKey::SetHotKey(QKeyCombination AValue)
{
    setKeySequence(AValue.toCombined() == 0 ? QKeySequence() : QKeySequence(AValue));
}

QString TSuStdHotKey::Text() const { return keySequence().toString(QKeySequence::NativeText); }

TSuStaticText::TSuStaticText(QWidget *AParent) : TSuCustomStaticText(AParent) { vc::InstallAccessibleControls(); }

void TSuStaticText::SetAccessibleDescription(const QString &AValue)
{
    FAccessibleDescription = AValue;
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

TSuButtonAcc::TSuButtonAcc(QWidget *AParent) : TSuButtonAcc(QString(), AParent) {}

TSuButtonAcc::TSuButtonAcc(const QString &ACaption, QWidget *AParent) : QPushButton(ACaption, AParent)
{
    vc::InstallAccessibleControls();
    connect(this, &QPushButton::clicked, this, [this] {
        if (FModalResult == 0)
            return;
        if (auto *dlg = qobject_cast<QDialog *>(window()))
            dlg->done(FModalResult);
    });
}
