/*
 * Runs a bug report sender behind a modal dialog and appends its status lines to a read-only text
 * box. Showing the window queues StartSender on the event loop; that creates the sender, hands it
 * the folder, address and certificate file, and starts it. Closing and destroying the dialog both
 * go through StopSender, which copes with being called twice.
 */
#include "player/reports/ui/frm_sendbugreports.h"

#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/suthread.h"
#include "core/systemini.h"
#include "player/reports/vc_bugreport.h"
#include "ui/interfacestrings_widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TSendBugReportsFrm::TSendBugReportsFrm(const QString &ADataFolder, const QString &AURL, const QString &ACAFile,
                                       QWidget *AParent)
    : QDialog(AParent), FDataFolder(ADataFolder), FURL(AURL), FCAFile(ACAFile)
{
    setObjectName(QStringLiteral("SendBugReportsFrm"));
    setWindowTitle(QStringLiteral("Send Bug Reports"));
    auto *top = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setAccessibleName(QStringLiteral("Progress"));
    Memo1->setMinimumSize(420, 220);
    top->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TSendBugReportsFrm::~TSendBugReportsFrm() { StopSender(); }

void TSendBugReportsFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A window can get several show events, for example after being hidden; the flag keeps them to
    // one start.
    if (FStarted)
        return;
    FStarted = true;
    ApplyFormSettings(this);
    // The work starts once the window is on the screen.
    QTimer::singleShot(0, this, [this] { StartSender(); });
}

void TSendBugReportsFrm::StartSender()
{
    // StartSender is public, so it may already have run when the queued call arrives; a second
    // sender would overwrite T and lose the first.
    if (T)
        return;
    T = new TBugreportSender([this](const QString &S) { AddStatusLine(S); });
    // The fields are set before Start so that the running sender finds them complete.
    T->DataFolder = FDataFolder;
    T->URL = FURL;
    T->CAFile = FCAFile;
    T->Start();
}

void TSendBugReportsFrm::AddStatusLine(const QString &S) { Memo1->appendPlainText(S); }

QStringList TSendBugReportsFrm::Lines() const
{
    QStringList r = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty string, not an empty list; without this an untouched
    // box would count as one line.
    if (r.size() == 1 && r.front().isEmpty())
        r.clear();
    return r;
}

// T is emptied before the sender is given away, so the call from the destructor after done() finds
// null and does nothing.
void TSendBugReportsFrm::StopSender()
{
    // The sender notices at its next step; a terminator waits for it and frees it.
    if (TBugreportSender *t = std::exchange(T, nullptr)) {
        t->Terminate();
        TerminateThreadBackground(t, 0);
    }
}

void TSendBugReportsFrm::done(int AResult)
{
    StopSender();
    QDialog::done(AResult);
}

void ShowSendBugReportsDialog(QWidget *AParent)
{
    const TSystemIni *sys = SystemIni();
    TSendBugReportsFrm dlg(UsrDir(), sys ? sys->BugReportURL : QString(), QString(), AParent);
    dlg.exec();
}
