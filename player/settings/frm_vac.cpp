#include "player/settings/frm_vac.h"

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
        p->deleteLater();
        Finished(AStatus == QProcess::NormalExit ? AExitCode : 0);
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError AError) {
        if (AError != QProcess::FailedToStart)
            return; // a crash or a kill ends with finished
        p->deleteLater();
        Finished(0);
    });
    p->setProgram(InstallerPath);
    p->setArguments({QString::number(qulonglong(winId())), QString::number(int(AOperation))});
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    FTimeout->start(AOperation == voQuery ? GQueryTimeoutMs : GChangeTimeoutMs);
    p->start(QIODevice::NotOpen);
}

void TVacFrm::Finished(int ACount)
{
    FTimeout->stop();
    FProcess = nullptr;
    if (FOperation == voQuery) {
        ShowCount(ACount);
        btAdd->setEnabled(true);
        btRemove->setEnabled(true);
        return;
    }
    Run(voQuery); // the count after the change
}

void TVacFrm::ShowCount(int ACount)
{
    FCount = ACount;
    QString text = InterfaceString(43);
    text.replace(QStringLiteral("%d"), QString::number(ACount));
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
