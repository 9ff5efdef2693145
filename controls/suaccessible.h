#pragma once
// Accessible input controls. Each answers screen readers (through Qt's accessibility
// layer, exposed over AT-SPI) with a meaningful name, role, value and its real state:
//  - the edit family (TSuEdit, TSuComboBox, TSuNumberBox, TSuMemo, TSuTrackBar,
//    TSuStdHotKey) is named after its associated label (even an empty one), else after
//    its accessibleName; its description is its accessibleDescription; it has no
//    children, and its name and value cannot be set from outside;
//  - TSuStaticText is named "description caption", TSuButtonAcc after its caption ("..."
//    is spoken as "Select") or its hint; both fall back to the object name;
//  - the picture and colour buttons (subutton.h) are check or push buttons named after
//    their caption or hint.
#include "controls/sustatictext.h"
#include "core/signal.h"

#include <QAccessible>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyCombination>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <functional>

namespace vc {

// Registers the accessible interfaces of the suite's controls with Qt (once; every
// control's constructor calls it).
void InstallAccessibleControls();
// Tells assistive technology that the control's state (checked, pressed) changed.
void NotifyAccessibleStateChanged(QWidget *AControl, bool AChecked);
// Tells assistive technology that the control's text changed from AOld to ANew (its
// value and its text interface), so a screen reader reads the new text.
void NotifyAccessibleTextChanged(QWidget *AControl, const QString &AOld, const QString &ANew);
// Tells assistive technology that the control's value changed.
void NotifyAccessibleValueChanged(QWidget *AControl, const QVariant &AValue);

// A painted control of the suite's own that a screen reader reads: it is named after its
// accessibleName (else its hint) and has a role, and either a text (read through the text
// interface and as the value) or a range with a position (the value interface).
class IAccessibleReadable
{
public:
    virtual ~IAccessibleReadable() = default;
    virtual QAccessible::Role AccessibleRole() const = 0;
    virtual QString AccessibleText() const = 0;
    // True for a control with a position: the range and the position now.
    virtual bool AccessibleRange(int &AMin, int &AMax, int &AValue) const
    {
        (void)AMin, (void)AMax, (void)AValue;
        return false;
    }
    // Moves the position as the keyboard would; the default ignores it.
    virtual void SetAccessiblePosition(int) {}
};

// Called at the end of the constructor of an IAccessibleReadable control: an interface made
// while the widget was still being built (an accessibility event of its base) was a plain
// widget's, and is dropped so the next request makes the control's own.
void AdoptAccessibleInterface(QWidget *AControl);

// Read-only access to a text a control shows, for painted controls and pickers.
class TReadOnlyText : public QAccessibleTextInterface
{
public:
    void selection(int, int *AStart, int *AEnd) const override { *AStart = *AEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int AStart, int AEnd) const override
    {
        if (AStart > AEnd)
            return {};
        return Shown().mid(AStart, AEnd - AStart);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int AOffset, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = AOffset;
        return {};
    }

protected:
    virtual QString Shown() const = 0;
};

// A checkable button whose accessible toggle (and press) acts as a click, so the handlers
// connected to its click run as for a mouse or keyboard press.
void ClickOnAccessibleToggle(QAbstractButton *AButton);

// What the edit family adds to its base control: the label that names it.
class TAccessibleLabelLink
{
public:
    // A label on the same window whose current text is the spoken name; not owned
    // (a label freed first simply stops naming the control).
    QLabel *AssociateLabel() const { return FAssociateLabel; }
    void SetAssociateLabel(QLabel *ALabel) { FAssociateLabel = ALabel; }

private:
    QPointer<QLabel> FAssociateLabel;
};

// The spoken name of an edit-family control: its label's text when a label is
// associated (even when that text is empty), else its accessibleName.
QString EditFamilyName(const QWidget *AControl, const TAccessibleLabelLink &ALink);

} // namespace vc

class TSuEdit : public QLineEdit, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuEdit(QWidget *AParent = nullptr);
};

class TSuComboBox : public QComboBox, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuComboBox(QWidget *AParent = nullptr);
};

enum class TNumberBoxMode { nbmInteger, nbmFloat };

// A number box in integer or floating-point mode. A value typed or set from code is
// brought within MinValue .. MaxValue, unless both limits are 0 (no limits).
class TSuNumberBox : public QDoubleSpinBox, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuNumberBox(QWidget *AParent = nullptr);

    TNumberBoxMode Mode() const { return FMode; }
    void SetMode(TNumberBoxMode AValue);
    int Decimal() const { return FDecimal; }
    void SetDecimal(int AValue);
    double SmallStep() const { return singleStep(); }
    void SetSmallStep(double AValue) { setSingleStep(AValue); }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double AValue);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double AValue);
    double Value() const { return value(); }
    void SetValue(double AValue) { setValue(AValue); }
    int ValueInt() const;
    void SetValueInt(int AValue) { setValue(AValue); }
    // The edit field inside the box (what a screen reader reads and moves through).
    QLineEdit *Edit() const { return lineEdit(); }

private:
    void ApplyRange();
    TNumberBoxMode FMode = TNumberBoxMode::nbmInteger;
    int FDecimal = 2;
    double FMinValue = 0;
    double FMaxValue = 0;
};

class TSuMemo : public QPlainTextEdit, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuMemo(QWidget *AParent = nullptr);
};

// A track bar whose spoken value can be put in the window's own unit.
class TSuTrackBar : public QSlider, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuTrackBar(QWidget *AParent = nullptr);

    int Position() const { return value(); }
    void SetPosition(int AValue) { setValue(AValue); }
    int Min() const { return minimum(); }
    void SetMin(int AValue) { setMinimum(AValue); }
    int Max() const { return maximum(); }
    void SetMax(int AValue) { setMaximum(AValue); }
    // The spoken value: the position as a decimal number, passed through
    // OnGetAccessibleValue when one is assigned.
    QString AccessibleValue();

    // ASender: the track bar; AValue: the text, in and out.
    std::function<void(QObject *ASender, QString &AValue)> OnGetAccessibleValue;
};

// A box that records one shortcut (key plus Shift, Ctrl, Alt).
class TSuStdHotKey : public QKeySequenceEdit, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuStdHotKey(QWidget *AParent = nullptr);

    QKeyCombination HotKey() const;
    void SetHotKey(QKeyCombination AValue);
    // The text the field shows.
    QString Text() const;

    vc::SignalOf<void(QObject *Sender)> OnChange;

private:
    QKeyCombination FLast;
};

class TSuStaticText : public TSuCustomStaticText
{
    Q_OBJECT
public:
    explicit TSuStaticText(QWidget *AParent = nullptr);

    const QString &AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const QString &AValue);

private:
    QString FAccessibleDescription;
};

// The standard push button of the suite's dialogs.
class TSuButtonAcc : public QPushButton
{
    Q_OBJECT
public:
    explicit TSuButtonAcc(QWidget *AParent = nullptr);
    explicit TSuButtonAcc(const QString &ACaption, QWidget *AParent = nullptr);

    // A dialog's button with a modal result closes its dialog with that result when
    // clicked (0: none).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int AValue) { FModalResult = AValue; }

private:
    int FModalResult = 0;
};

namespace vc {
// The automation name of a static text or dialog button (the text before the fallback to
// the object name): see the rules at the top.
QString ProviderNameText(const QWidget *AControl);
// ProviderNameText, or the object name when that is empty.
QString ProviderName(const QWidget *AControl);
} // namespace vc
