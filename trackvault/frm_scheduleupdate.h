#pragma once
// "Schedule library update": composes a "makelibrary" command for one library (its source
// folders and the analyses to run on new tracks) and hands it with week days and a time of
// day to the running player as the 0x80D0 record (core/libraryupdate.h); the player adds it
// to its scheduler as "LibraryUpdate-<library>". The choices are kept in base.ini.
#include "controls/formbase.h"
#include "core/libraryupdate.h"
#include "platform/winapi/ipc_window.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QHBoxLayout;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;
class TBaseIni;
class TLibraryFrm;
class TTagsList;

namespace vc::tv {

// The analyses of a scheduled update.
struct TScheduleOptions
{
    bool Normalize = false;
    double Target = -9;
    bool NormalizeSkip = false;
    bool Silence = false;
    bool SilenceSkip = false;
    bool Mix = false;
    double MixThreshold = -14;
    bool MixSkip = false;
    bool Bpm = false;
    bool BpmSkip = false;
    bool MixStart = false;
    double MixStartThreshold = -4;
    bool MixStartSkip = false;
    bool AddTags = false;
    bool AddTagsOnlyNew = false;
    QStringList Tags;
};

// "<piece|piece> " or empty with no option on; numbers always with "." (the player reads
// "." whatever its locale).
QString MakeLibraryOptionsBlock(const TScheduleOptions &AOptions);
// The whole command: 'makelibrary <block>"Library"|"folder"|...'. Empty, with AError the
// message, when a name, folder or tag holds a character that would change the command's
// structure, or when the command would not fit the record.
QString BuildMakeLibraryCommand(const TScheduleOptions &AOptions, const QString &ALibrary,
                                const QStringList &AFolders, QString &AError);
// The lines of a folder memo: none for an empty text, a trailing line break opens no line.
QStringList MemoLines(const QString &AText);
// Sends the record to the player's window; the player's answer (1: the event was added),
// 0 when there is no player or it did not answer.
LRESULT SendLibraryUpdateEvent(HWND APlayer, HWND AFrom, const QByteArray &ARecord);
// "Schedule automatic update..." of the library window: the dialog for the open library.
void ScheduleUpdateClick(TLibraryFrm &AForm);

} // namespace vc::tv

class TScheduleUpdateFrm : public TFormEx
{
    Q_OBJECT
public:
    // AIni: the program's settings, loaded on show and written when the dialog closes (the
    // caller saves them). AFrom: the window the player's answer goes back to.
    TScheduleUpdateFrm(TBaseIni *AIni, HWND AFrom, QWidget *AParent = nullptr);

    QString Cmd;
    QString FN;
    // The week's order on screen; from the locale, tests set it before showing.
    bool MondayFirst;

    void Button2Click();
    void BitBtn8Click();
    void BitBtn9Click();
    vc::tv::TScheduleOptions Options() const;
    // Seven "0"/"1" from cb_0 (Sunday) to cb_6, by box, not by place on screen.
    QString DaysText() const;
    double TimeOfDay() const;
    // The boxes from left to right.
    QList<QCheckBox *> DayBoxesOnScreen() const;

    QPlainTextEdit *Memo1;
    QToolButton *BitBtn8, *BitBtn9;
    QCheckBox *chNormalize, *chNSkip, *chSilence, *chSilenceSkip, *chMix, *chSkipMix, *chBPM, *chBPMSkip, *chMixStart,
        *chSkipMixStart, *chAddTags, *chAddTagsOnlyNew;
    QDoubleSpinBox *uTarget, *uMixThreshold, *uMixStartThreshold;
    QLabel *lbNTarget, *lbNLufs, *lbMThreshold, *lbMixDb, *lbMSThreshold, *lbMixStartdB;
    TTagsList *TagsList1;
    std::array<QCheckBox *, 7> cb;
    QTimeEdit *DateTimePicker1;
    QPushButton *Button2, *Button4, *Button1;
    // The folder picker; tests answer it.
    std::function<bool(QString &ADir)> ChooseFolder;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();
    void FormClose();
    void UpdateDependents();
    void LayOutDays();
    TBaseIni *FIni;
    HWND FFrom;
    QHBoxLayout *FDaysRow = nullptr;
    bool FShown = false;
};
