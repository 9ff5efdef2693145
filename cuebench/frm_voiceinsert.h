#pragma once
// The voice-insert dialog: a voice file or folder played at the start or end of the track
// with a probability, a level and an optional expiry. "Record..." starts the voice-track
// recorder beside the program with the dialog's own window; the dialog then plays the
// player's part: it answers 0x806A with 10000 and on 0x8069 takes the first entry of
// "Temp/TVTemp.m3u8" in the data folder as its path.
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
constexpr UINT WM_RECORDER_PROBE = WM_APP + 0x6A;
constexpr UINT WM_RECORDER_PLAYLIST = WM_APP + 0x69;
constexpr LRESULT kRecorderProbeAnswer = 10000;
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
