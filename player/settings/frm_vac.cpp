#include "player/settings/frm_vac.h"

#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "ui/interfacestrings_widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How long an operation may take before it counts as failed.
constexpr int GQueryTimeoutMs = 5000;
constexpr int GChangeTimeoutMs = 30000;
} // namespace

TVacFrm::TVacFrm(QWidget *AParent)
    : TFormEx(AParent), InstallerPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vcinst")))
{
    setObjectName(QStringLiteral("VacFrm"));
    setWindowTitle(QStringLiteral("Virtual Audio Card"));

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto button = [this](const char *AName, const QString &AText) {
        auto *b = new QPushButton(AText, this);
        b->setObjectName(QLatin1String(AName));
        return b;
    };
    btAdd = button("btAdd", QStringLiteral("Add"));
    btRemove = button("btRemove", QStringLiteral("Remove"));
    btHelp = button("btHelp", QStringLiteral("?"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    btClose = button("btClose", QStringLiteral("Close"));
    connect(btAdd, &QPushButton::clicked, this, [this] { Run(voAdd); });
    connect(btRemove, &QPushButton::clicked, this, [this] { Run(voRemove); });
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/virtual_sound_cards.htm")); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);

    FTimeout = new QTimer(this);
    FTimeout->setSingleShot(true);
    connect(FTimeout, &QTimer::timeout, this, [this] {
        if (FProcess)
            FProcess->kill(); // its end is reported as a failure
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAdd);
    buttons->addWidget(btRemove);
    buttons->addStretch();
    buttons->addWidget(btHelp);
    buttons->addWidget(btClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(lbStatus);
    main->addLayout(buttons);
}

TVacFrm::~TVacFrm()
{
    if (FProcess) {
        // the installer goes on alone; its end reaches nobody
        FProcess->disconnect(this);
        FProcess->setParent(nullptr);
        connect(FProcess, &QProcess::finished, FProcess, &QObject::deleteLater);
        connect(FProcess, &QProcess::errorOccurred, FProcess, &QObject::deleteLater);
    }
}

bool TVacFrm::Running() const
{
    return FProcess != nullptr;
}

void TVacFrm::Run(TVacOperation AOperation)
{
    if (FProcess)
        return;
    FOperation = AOperation;
    btAdd->setEnabled(false);
    btRemove->setEnabled(false);
    auto *p = new QProcess(this);
    FProcess = p;
    connect(p, &QProcess::finished, this, [this, p](int AExitCode, QProcess::ExitStatus AStatus) {
        // Its last line on standard error says why nothing could be done.
        const QStringList lines = QString::fromLocal8Bit(p->readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        p->deleteLater();
        Finished(AStatus == QProcess::NormalExit ? AExitCode : 0, lines.isEmpty() ? QString() : lines.last().trimmed());
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError AError) {
        if (AError != QProcess::FailedToStart)
            return; // a crash or a kill ends with finished
        p->deleteLater();
        Finished(0, QStringLiteral("The installer \"%1\" cannot be started.").arg(InstallerPath));
    });
    p->setProgram(InstallerPath);
    p->setArguments({QString::number(qulonglong(winId())), QString::number(int(AOperation))});
    p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // An add may wait on an administrator's password: no freeze report meanwhile.
    if (AOperation == voAdd)
        vc::PauseFreezeCheck();
    FTimeout->start(AOperation == voQuery ? GQueryTimeoutMs : GChangeTimeoutMs);
    p->start(QIODevice::ReadOnly);
}

void TVacFrm::Finished(int ACount, const QString &AReason)
{
    FTimeout->stop();
    FProcess = nullptr;
    if (FOperation == voAdd)
        vc::ResumeFreezeCheck();
    if (FOperation == voQuery) {
        // A change that failed says so over the count that follows it.
        ShowCount(ACount, FChangeReason.isEmpty() ? (ACount == 0 ? AReason : QString()) : FChangeReason);
        FChangeReason.clear();
        btAdd->setEnabled(true);
        btRemove->setEnabled(true);
        return;
    }
    FChangeReason = ACount != 0 ? AReason : QString();
    Run(voQuery); // the count after the change
}

void TVacFrm::ShowCount(int ACount, const QString &AReason)
{
    FCount = ACount;
    QString text = InterfaceString(43);
    text.replace(QStringLiteral("%d"), QString::number(ACount));
    if (!AReason.isEmpty())
        text += u'\n' + AReason;
    lbStatus->setText(text);
    emit StatusShown(ACount);
}

void TVacFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("Vac.Captions"), false);
    ApplyFormSettings(this);
    Run(voQuery);
}
