/*
 * Shows a dialog that tries the repeat protection rules on a folder of music tracks and lists the
 * results. The Test button copies the fields into the test object, hooks its output to the window
 * and runs it in the same thread, with window events handled from within the run. While a run is
 * under way Test and Close are disabled, and the state of Close also serves as the mark that the
 * window must not go away. Stop only raises a flag in the test object. The folder is put into the
 * settings when the dialog ends, and the caller saves them afterwards.
 */
#include "trackvault/frm_repeatprotection.h"

#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "player/playout/ui/fr_repeatprotection.h"
#include "trackvault/vc_trackselectortest.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so it can be made, named and assigned to its member in one
// expression.
template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

} // namespace

TRepeatTestFrm::TRepeatTestFrm(TBaseIni *AIni, vc::tv::TRepeatTest &ATest, QWidget *AParent)
    : TFormEx(AParent), FIni(AIni), FTest(ATest)
{
    setObjectName(QStringLiteral("TRepeatTestFrm"));
    setWindowTitle(QStringLiteral("Repeat Protection Test"));
    setFixedSize(DPISize(419), DPISize(470));
    setFont(QFont(QStringLiteral("Segoe UI")));
    ChooseFolder = [](QString &ADir) { return SelectFolder(ADir); };
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Named(new QLabel(QStringLiteral("Music Tracks")), "Label1"));
    auto *folderRow = new QHBoxLayout;
    edFolder = Named(new QLineEdit, "edFolder");
    Button2 = Named(new QToolButton, "Button2");
    Button2->setText(QStringLiteral("..."));
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(Button2);
    lay->addLayout(folderRow);

    pmInterval = Named(new QMenu(this), "pmInterval");
    // The table of intervals is the one of the player's own rule panel, and it must hold at least
    // these ten entries. One menu serves both rules; FMenuCounter tells which counter a choice
    // goes to.
    for (int i = 0; i < 10; ++i) {
        const int minutes = TfrRepeatProtection::IntervalMinutes[i];
        QAction *a = pmInterval->addAction(TfrRepeatProtection::IntervalCaption(i));
        a->setData(minutes);
        connect(a, &QAction::triggered, this, [this, minutes] { N1hour1Click(minutes); });
    }
    auto *grid = new QGridLayout;
    // Builds one row of the grid for a rule: counter, menu button, unit and a label for the
    // interval in words. The members are passed as references to pointers, so the lambda can fill
    // them in.
    auto rule = [&](int ARow, const QString &ACaption, QSpinBox *&ACounter, const char *ACounterName,
                    QToolButton *&AButton, const char *AButtonName, QLabel *&AWords, const char *AWordsName) {
        grid->addWidget(new QLabel(ACaption), ARow, 0);
        ACounter = Named(new QSpinBox, ACounterName);
        // The unit is minutes, so 20160 is 14 days. A larger value set by the menu would be cut to
        // this limit.
        ACounter->setRange(0, 20160);
        AButton = Named(new QToolButton, AButtonName);
        AButton->setArrowType(Qt::DownArrow);
        AWords = Named(new QLabel, AWordsName);
        AWords->setVisible(false);
        grid->addWidget(ACounter, ARow, 1);
        grid->addWidget(AButton, ARow, 2);
        grid->addWidget(new QLabel(QStringLiteral("min")), ARow, 3);
        grid->addWidget(AWords, ARow, 4);
        QSpinBox *counter = ACounter;
        QLabel *words = AWords;
        // The handlers run long after this lambda has returned, so they hold copies of the widget
        // pointers.
        connect(counter, &QSpinBox::valueChanged, this, [counter, words] { ShowUpDownMinutes(counter, words); });
        connect(AButton, &QToolButton::clicked, this, [this, b = AButton] { Edit7RightButtonClick(b); });
    };
    rule(0, QStringLiteral("Do not repeat artist"), uNoRptArt, "uNoRptArt", Edit7, "Edit7", Label8, "Label8");
    rule(1, QStringLiteral("Do not repeat track"), uNoRptTrack, "uNoRptTrack", Edit4, "Edit4", Label7, "Label7");
    grid->addWidget(new QLabel(QStringLiteral("Number of tracks to select")), 2, 0);
    nbTrackCnt = Named(new QSpinBox, "nbTrackCnt");
    // The range has to come before the value: a new QSpinBox ends at 99, and 10000 would be cut to
    // 99.
    nbTrackCnt->setRange(1, 100000);
    nbTrackCnt->setValue(10000);
    grid->addWidget(nbTrackCnt, 2, 1);
    grid->setColumnStretch(4, 1);
    lay->addLayout(grid);

    auto *resultsRow = new QHBoxLayout;
    resultsRow->addWidget(new QLabel(QStringLiteral("Results")));
    lbProgress = Named(new QLabel, "lbProgress");
    lbProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resultsRow->addWidget(lbProgress, 1);
    lay->addLayout(resultsRow);
    mResults = Named(new QPlainTextEdit, "mResults");
    mResults->setReadOnly(true);
    lay->addWidget(mResults, 1);
    auto *buttons = new QHBoxLayout;
    btTest = Named(new QPushButton(QStringLiteral("Test")), "btTest");
    btStop = Named(new QPushButton(QStringLiteral("Stop")), "btStop");
    btClose = Named(new QPushButton(QStringLiteral("Close")), "btClose");
    buttons->addWidget(btTest);
    buttons->addWidget(btStop);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    lay->addLayout(buttons);

    connect(Button2, &QToolButton::clicked, this, [this] { Button2Click(); });
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepeatTestFrm::showEvent(QShowEvent *AEvent)
{
    // Only the first showing fills the fields; a later one keeps what the user typed.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

void TRepeatTestFrm::FormShow()
{
    // The font is set first because the size hints that give the buttons their height below depend
    // on it.
    SetDefaultFormFont(this);
    // The rule captions as the player's window has them, then this program's own words.
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang.ini")), QStringLiteral("TrackListRepeat.Captions"),
                       QStringLiteral("Caption"), false);
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("RepeatTest.Captions"),
                       QStringLiteral("Caption"), false);
    lbProgress->clear();
    Edit7->setFixedHeight(uNoRptArt->sizeHint().height());
    Edit4->setFixedHeight(uNoRptTrack->sizeHint().height());
    edFolder->setText(FIni->LastRptTestFolder);
}

void TRepeatTestFrm::btTestClick()
{
    if (edFolder->text().isEmpty()) {
        MyMessageBox(QStringLiteral("Folder is empty"), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    // A Stop pressed before this run would otherwise still be set when it begins.
    FTest.Stop = false;
    FTest.ArtistSeparation = uNoRptArt->value();
    FTest.TrackSeparation = uNoRptTrack->value();
    mResults->clear();
    FTest.OnLine = [this](const QString &L) { mResults->appendPlainText(L); };
    FTest.OnProgress = [this](int N) { lbProgress->setText(QStringLiteral("Selected %1 tracks").arg(N)); };
    // This brings in the Stop click during the run. It would also bring in a second Test click,
    // which is why that button is disabled before Run is called.
    FTest.ProcessMessages = [] { QApplication::processEvents(); };
    btTest->setEnabled(false);
    btClose->setEnabled(false);
    try {
        FTest.Run(edFolder->text(), nbTrackCnt->value());
    } catch (const std::exception &E) {
        mResults->appendPlainText(QStringLiteral("ERROR! ") + QString::fromUtf8(E.what()));
    }
    // The callbacks hold this window, so they are taken out before it can be destroyed.
    FTest.OnLine = nullptr;
    FTest.OnProgress = nullptr;
    FTest.ProcessMessages = nullptr;
    lbProgress->clear();
    btTest->setEnabled(true);
    btClose->setEnabled(true);
}

void TRepeatTestFrm::btStopClick()
{
    // The click arrives while Run is still on the call stack, so it must not tidy up anything;
    // btTestClick does that once Run returns.
    FTest.Stop = true;
}

void TRepeatTestFrm::Button2Click()
{
    QString dir = edFolder->text();
    if (ChooseFolder && ChooseFolder(dir))
        edFolder->setText(dir);
}

void TRepeatTestFrm::Edit7RightButtonClick(QToolButton *AButton)
{
    // Set before the menu opens, as the choice made there is applied to this counter.
    FMenuCounter = AButton == Edit7 ? uNoRptArt : uNoRptTrack;
    PopupMenuBelow(AButton, pmInterval);
}

void TRepeatTestFrm::N1hour1Click(int AMinutes)
{
    if (!FMenuCounter)
        return;
    FMenuCounter->setValue(AMinutes);
    // Choosing the value the counter already has sends no valueChanged signal, so the words are
    // brought up to date here directly.
    ShowUpDownMinutes(FMenuCounter, FMenuCounter == uNoRptArt ? Label8 : Label7);
}

void TRepeatTestFrm::closeEvent(QCloseEvent *AEvent)
{
    if (!btClose->isEnabled()) { // not while a run is under way
        AEvent->ignore();
        return;
    }
    TFormEx::closeEvent(AEvent);
}

void TRepeatTestFrm::done(int AResult)
{
    // Escape and the Close button's reject come here without passing closeEvent, so the test for a
    // run under way is needed in both.
    if (!btClose->isEnabled())
        return;
    FIni->LastRptTestFolder = edFolder->text();
    TFormEx::done(AResult);
}

namespace vc::tv {

void ShowRepeatTest(TBaseIni *AIni, QWidget *AParent)
{
    TRepeatTestFrm f(AIni, ProgramRepeatTest(), AParent);
    f.exec();
    // Saving comes after exec because done writes the folder into the settings only as the dialog
    // ends.
    AIni->Save();
}

} // namespace vc::tv
