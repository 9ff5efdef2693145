#pragma once
// "Repeat Protection Test": a folder, the artist and track separations and a number of
// selections; runs the program's repeat test (vc_trackselectortest.h) on the main thread,
// keeping the window responsive between selections, and shows the report.
#include "controls/formbase.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TBaseIni;

namespace vc::tv {
class TRepeatTest;
}

class TRepeatTestFrm : public TFormEx
{
    Q_OBJECT
public:
    // AIni: LastRptTestFolder is read on show and written on close (the caller saves it).
    TRepeatTestFrm(TBaseIni *AIni, vc::tv::TRepeatTest &ATest, QWidget *AParent = nullptr);

    void btTestClick();
    void btStopClick();
    void Button2Click();
    // The interval menu for the counter beside AButton (Edit7 or Edit4).
    void Edit7RightButtonClick(QToolButton *AButton);
    void N1hour1Click(int AMinutes);

    QLineEdit *edFolder;
    QToolButton *Button2, *Edit7, *Edit4;
    QSpinBox *uNoRptArt, *uNoRptTrack, *nbTrackCnt;
    QLabel *Label8, *Label7, *lbProgress;
    QPlainTextEdit *mResults;
    QPushButton *btTest, *btStop, *btClose;
    QMenu *pmInterval;
    // The folder picker; tests answer it.
    std::function<bool(QString &ADir)> ChooseFolder;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormShow();
    TBaseIni *FIni;
    vc::tv::TRepeatTest &FTest;
    QSpinBox *FMenuCounter = nullptr;
    bool FShown = false;
};

namespace vc::tv {
// "Repeat Protection Test..." of the library window.
void ShowRepeatTest(TBaseIni *AIni, QWidget *AParent);
} // namespace vc::tv
