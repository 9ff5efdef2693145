#include "controls/suaccessible.h"

#include "controls/subutton.h"
#include "core/formatting.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <mutex>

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

} // namespace vc

namespace {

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
    QVariant currentValue() const override { return Bar()->Position(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return Bar()->Max(); }
    QVariant minimumValue() const override { return Bar()->Min(); }
    QVariant minimumStepSize() const override { return Bar()->singleStep(); }

protected:
    QString Value() const override { return Bar()->AccessibleValue(); }

private:
    TSuTrackBar *Bar() const { return static_cast<TSuTrackBar *>(widget()); }
};

class TAccHotKey : public TAccEditFamily
{
public:
    explicit TAccHotKey(TSuStdHotKey *AKey) : TAccEditFamily(AKey, QAccessible::HotkeyField, AKey) {}

protected:
    QString Value() const override { return static_cast<TSuStdHotKey *>(widget())->Text(); }
};

// ---- the picture and colour buttons -------------------------------------------------------

class TAccPictureButton : public TAccBase
{
public:
    explicit TAccPictureButton(TSuButton *AButton) : TAccBase(AButton, QAccessible::PushButton) {}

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

private:
    TSuButton *Button() const { return static_cast<TSuButton *>(widget()); }
};

class TAccColourButton : public TAccBase
{
public:
    explicit TAccColourButton(TSuButton2 *AButton) : TAccBase(AButton, QAccessible::CheckBox) {}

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

private:
    TSuButton2 *Button() const { return static_cast<TSuButton2 *>(widget()); }
};

// ---- static texts and dialog buttons ------------------------------------------------------------

class TAccProvider : public TAccBase
{
public:
    explicit TAccProvider(QWidget *AControl) : TAccBase(AControl, QAccessible::Pane) {}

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
};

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
    return nullptr;
}

} // namespace

namespace vc {

void InstallAccessibleControls()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&ControlsFactory); });
}

} // namespace vc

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
