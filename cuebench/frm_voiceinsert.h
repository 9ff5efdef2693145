#pragma once
// The voice-insert dialog: a voice file or folder played at the start or end of the track
// with a probability, a level and an optional expiry. "Record..." starts the voice-track
// recorder beside the program with the dialog's own window; the dialog then plays the
// player's part of the track-list hand-over (core/tracklisthandover.h): it answers ready and
// takes the first entry of the library's list file ("Temp/TVTemp.m3u8") as its path.
#include "platform/winapi/ipc_window.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace vc::cuebench {
// The recorder program the dialog starts (tests set another); empty: "Voxtaker" beside
// the running program.
void SetRecorderProgram(const QString &AProgram);
QString RecorderProgram();
} // namespace vc::cuebench

class TVoiceInsertFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TVoiceInsertFrm(QWidget *AParent = nullptr);
    ~TVoiceInsertFrm() override;

    // Fills the fields from the text form.
    void SetParams(const QString &AParams);
    // The text form of the fields.
    QString Params() const;
    // The dialog's window for the recorder.
    HWND Handle() const { return FWnd; }
    // "Record...": starts the recorder; false (and a message) when it could not start.
    bool Record();
    // Reads the recorder's playlist into the path; false when it has no entry.
    bool TakeRecording();

    QLineEdit *edPath;
    QPushButton *btnBrowse;
    QRadioButton *rbStart, *rbEnd;
    QSpinBox *seProbability;
    QSlider *tbLevel;
    QLabel *lbLevel;
    QCheckBox *cbExpires;
    QDateTimeEdit *dtExpires;
    QPushButton *btnHelp, *btnOK, *btnCancel;

private:
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void SelectFile();
    void UpdateLevelText();

    HWND FWnd = 0;
};

// Shows the dialog on the text form; the new text form on OK, AParams unchanged otherwise.
QString EditVoiceInsert(const QString &AParams, QWidget *AParent = nullptr);
