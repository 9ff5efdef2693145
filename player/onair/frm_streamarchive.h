#pragma once
// The stream archive's settings dialog and its record panel. The dialog stores only
// command lines BuildArchiveEncoderCommand makes from its format, bitrate and channel
// choices, and stores nothing while the overwrite question is answered No. Main thread.
#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TForm1;

class TStreamArchiveFrm : public QDialog
{
public:
    explicit TStreamArchiveFrm(QWidget *AOwner);

    QComboBox *cbEncSrc = nullptr, *cbSampleFreq = nullptr, *cbFormat = nullptr, *cbChannels = nullptr,
              *cbBitrate = nullptr;
    QCheckBox *chSAMicOnly = nullptr, *chSARecordWithoutDSP = nullptr, *chSplitRecs = nullptr;
    QLineEdit *edFolder = nullptr;
    QLabel *lbl121 = nullptr, *lbl74l = nullptr;
    QSpinBox *uSplitMin = nullptr;
    QPushButton *Button17 = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;

    void FormShow();
    void cbFormatChange();
    void edFolderChange();
    void Button17Click();
    // Stores the settings and closes, unless the file of this moment exists and the
    // overwrite question is not answered Yes (then nothing is stored).
    void Button1Click();
    // The folder choice of "..." (SelectFolder while unset).
    std::function<bool(QString &)> PickFolder;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TStreamarchiveUIFrm : public QDialog
{
public:
    explicit TStreamarchiveUIFrm(TForm1 &AForm);
    ~TStreamarchiveUIFrm() override;

    QPushButton *btRec = nullptr, *btStop = nullptr, *btSASettings = nullptr;
    QCheckBox *chKeepSAState = nullptr;
    QWidget *pStatus = nullptr;
    QLabel *lbRecorded = nullptr;
    QTimer Timer1;
    int FTimerPassCnt = 0;
    // The clock of the elapsed time (GetTickCountMS unless a test sets it).
    std::function<int64_t()> TickCount;

    void btRecClick();
    void btStopClick();
    void btSASettingsClick();
    void UpdateState(bool ATimeUpdate);
    bool Recording() const;

    // The one panel (created when none exists), shown and raised.
    static TStreamarchiveUIFrm *ShowStreamArchivePanel(TForm1 &AForm);
    static TStreamarchiveUIFrm *Instance();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    TForm1 &FForm;
};

namespace vc {
// The record panel shows at once a stop both recorders' duration limits make.
void ConnectStreamArchivePanel();
} // namespace vc
