#pragma once
// The editors of the special playlist entries that are not plain audio files
// (stream, line input, speech, time announcement, DTMF tones, timed pause), the
// one-line text entry and the program picker. Each Show... function fills its
// form from an existing entry (when given), shows it modally and, on OK, builds
// the entry text; the caller inserts it.
#include "controls/formbase.h"
#include "controls/suaccessible.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace vc {
// Plays one entry in the pre-listen window ("Test" of the speech editor).
// Empty: "Test" does nothing.
extern std::function<void(const QString &AEntry)> GPrelistenEntry;
} // namespace vc

// The three duration boxes of the stream and line-input editors.
struct TDurationBoxes
{
    TSuNumberBox *nbHour = nullptr, *nbMin = nullptr, *nbSec = nullptr;
    QLabel *lbHour = nullptr, *lbMin = nullptr, *lbSec = nullptr;
    void Create(QWidget *AParent, QGridLayout *AGrid, int ARow);
    // From an entry's duration part (GetPauseDuration); all zero without one.
    void SetFromEntry(const QString &AEntry);
    int Seconds() const;
};

class TStringQryFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TStringQryFrm(QWidget *AParent = nullptr);
    // Lists every history line's address once (compared without regard to case).
    // The list shows each address without its "user:password@"; picking one puts
    // it in whole.
    void FillHistory(const QStringList &AHistory);
    void SetTitleVisible(bool AVisible);
    QString Address() const;
    QString BuildEntry() const;

    QLabel *Label1, *lbTitle;
    TSuComboBox *ComboBox1, *Edit3;
    QCheckBox *CheckBox1;
    TDurationBoxes Dur;
    TSuButtonAcc *Button2, *Button1, *Button4;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    bool FShown = false;
};

class TFrmAddLineIn : public TFormEx
{
    Q_OBJECT
public:
    explicit TFrmAddLineIn(QWidget *AParent = nullptr);
    void SetTitleVisible(bool AVisible);
    QString BuildEntry() const;

    TSuComboBox *chInput, *Edit3;
    QLabel *lbTitle;
    TDurationBoxes Dur;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TAddTTSFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TAddTTSFrm(QWidget *AParent = nullptr);
    // Selects speed and voice from an entry's header; the memo gets its text.
    void SetFromEntry(const QString &AEntry);
    QString BuildEntry() const;
    const QStringList &VoiceIds() const { return FVoiceIds; }

    TSuMemo *Memo1;
    TSuComboBox *ComboBox1, *cbVoices;
    TSuButtonAcc *Button3, *Button4, *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QStringList FVoiceIds; // parallel to cbVoices; "" for "(Default)"
    bool FShown = false;
};

class TAddSayTimeFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TAddSayTimeFrm(QWidget *AParent = nullptr);
    TSuEdit *Edit1;
    TSuButtonAcc *Button3, *Button4, *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TDTMFGenFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TDTMFGenFrm(QWidget *AParent = nullptr);
    TSuEdit *Edit1;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TTimedPauseFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TTimedPauseFrm(QWidget *AParent = nullptr);
    QString BuildEntry() const;
    QSpinBox *UpDown2; // 1 .. 30000 seconds
    TSuComboBox *Edit1;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TRenameFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TRenameFrm(QWidget *AParent = nullptr);
    TSuEdit *edString;
    TSuButtonAcc *btOK, *Button7;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// "Select program": Edit1 holds the program, document or address after OK.
class TFrmRun : public TFormEx
{
    Q_OBJECT
public:
    explicit TFrmRun(QWidget *AParent = nullptr);
    TSuEdit *Edit1;
    TSuButtonAcc *Button1, *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

bool ShowAddURLDialog(QString &AItem, QString &ATitle, const QStringList &AHistory, bool AHideTitle,
                      const QString &AExistingItem, const QString &AExistingTitle);
bool ShowAddLineInDialog(QString &AItem, QString &ATitle, bool AHideTitle, const QString &AExistingItem,
                         const QString &AExistingTitle);
bool ShowAddTTSDialog(QString &AItem, const QString &AExistingItem);
bool ShowAddSayTimeDialog(QString &AItem);
bool ShowDTMFGenDialog(QString &AItem, const QString &AExistingItem);
bool ShowTimedPauseDialog(QString &AItem, QString &ATitle, const QString &AExistingItem, const QString &AExistingTitle);
// One-line entry: the caption is ACaption, the box holds AValue; OK stores the
// text in AValue. The prompt is accepted and not shown.
bool MyInputQuery(const QString &ACaption, const QString &APrompt, QString &AValue);
// The same form; the text on OK, ADefault on Cancel.
QString MyInputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault);

namespace vc {
// Puts the panels' item editors, and those of the playout windows, into
// ItemEditors().
void RegisterPanelItemEditors();
} // namespace vc
