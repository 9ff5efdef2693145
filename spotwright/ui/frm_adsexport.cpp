/*
 * Runs the export of every profile's advertisements from a dialog, either locally with an optional
 * hand-over to the player, or as an upload. A Run button saves the options and starts a
 * self-freeing thread, which swaps each profile's settings in as the current ones, exports them
 * and calls a step that hands over or uploads. Swaps and dialog access go through RunInMainThread.
 * At the end the original settings are put back before the thread calls a Finish method with the
 * result. The dialog refuses to close during a run, because the thread holds a plain pointer to
 * it.
 */
#include "spotwright/ui/frm_adsexport.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "platform/winapi/thread.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_remote.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/frm_adsblockdialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <class T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

QProgressBar *BusyIndicator(QWidget *AParent, const char *AName)
{
    auto *b = Named(new QProgressBar(AParent), AName);
    b->setRange(0, 0); // a busy indicator, no progress
    b->setTextVisible(false);
    b->setFixedSize(24, 12);
    b->setVisible(false);
    return b;
}

// The port text as a port number; 0 when it is not one.
int PortOf(const QString &AText)
{
    // Spaces around the number are ignored: " 9000 " gives 9000, while "0", "70000" and "abc" all
    // give 0.
    bool ok = false;
    const int port = AText.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

// ---- the dialog -----------------------------------------------------------------------------

TExportFrm::TExportFrm(IAdsExportHost *AHost, QWidget *AParent) : TFormEx(AParent), FHost(AHost)
{
    setObjectName(QStringLiteral("ExportFrm"));
    setWindowTitle(QStringLiteral("Create playlists and events"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedWidth(DPISize(351));
    auto *root = new QVBoxLayout(this);
    CheckBox1 = Named(new QCheckBox(QStringLiteral("Create playlists and events"), this), "CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox2 = Named(new QCheckBox(QStringLiteral("Add events to Vellacast Scheduler"), this), "CheckBox2");
    chCreateUpdateEvent =
        Named(new QCheckBox(QStringLiteral("Create event to automatically update ads"), this), "chCreateUpdateEvent");
    root->addWidget(CheckBox1);
    root->addWidget(CheckBox2);
    root->addWidget(chCreateUpdateEvent);
    auto *period = new QHBoxLayout;
    cbUpdatePeriod = Named(new TSuComboBox(this), "cbUpdatePeriod");
    Label4 = Named(new QLabel(QStringLiteral("Group"), this), "Label4");
    edUpdateEvGroup = Named(new QLineEdit(this), "edUpdateEvGroup");
    period->addSpacing(DPISize(16));
    period->addWidget(cbUpdatePeriod);
    period->addWidget(Label4);
    period->addWidget(edUpdateEvGroup);
    root->addLayout(period);
    auto *run = new QHBoxLayout;
    ActivityIndicator1 = BusyIndicator(this, "ActivityIndicator1");
    Button1 = Named(new TSuButtonAcc(QStringLiteral("Run"), this), "Button1");
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    Button1->setDefault(true);
    Button2 = Named(new TSuButtonAcc(QStringLiteral("Cancel"), this), "Button2");
    run->addWidget(ActivityIndicator1);
    run->addStretch();
    run->addWidget(Button1);
    run->addWidget(Button2);
    root->addLayout(run);
    chRemote = Named(new QCheckBox(QStringLiteral("Remote"), this), "chRemote");
    root->addWidget(chRemote);

    // Everything for the upload sits in this one widget, so UpdateRemote can show or hide it in
    // one step.
    RemotePart = Named(new QWidget(this), "RemotePart");
    auto *g = new QGridLayout(RemotePart);
    g->setContentsMargins(0, 0, 0, 0);
    Label1 = Named(new QLabel(QStringLiteral("Vellacast API address"), RemotePart), "Label1");
    edRemoteAddress = Named(new QLineEdit(RemotePart), "edRemoteAddress");
    Label2 = Named(new QLabel(QStringLiteral("Port"), RemotePart), "Label2");
    edRemotePort = Named(new QLineEdit(QStringLiteral("9000"), RemotePart), "edRemotePort");
    Label3 = Named(new QLabel(QStringLiteral("Password"), RemotePart), "Label3");
    edRemotePassword = Named(new QLineEdit(RemotePart), "edRemotePassword");
    edRemotePassword->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(edRemoteAddress);
    Label2->setBuddy(edRemotePort);
    Label3->setBuddy(edRemotePassword);
    g->addWidget(Label1, 0, 0);
    g->addWidget(edRemoteAddress, 0, 1);
    g->addWidget(Label2, 1, 0);
    g->addWidget(edRemotePort, 1, 1);
    g->addWidget(Label3, 2, 0);
    g->addWidget(edRemotePassword, 2, 1);
    chRemotePlaylists = Named(new QCheckBox(QStringLiteral("Export playlists and events"), RemotePart), "chRemotePlaylists");
    // Checked and disabled: it tells the user what an upload always contains and cannot be
    // switched off.
    chRemotePlaylists->setChecked(true);
    chRemotePlaylists->setEnabled(false);
    chRemoteAudio = Named(new QCheckBox(QStringLiteral("Export audio tracks"), RemotePart), "chRemoteAudio");
    g->addWidget(chRemotePlaylists, 3, 0, 1, 2);
    g->addWidget(chRemoteAudio, 4, 0, 1, 2);
    auto *rrun = new QHBoxLayout;
    ActivityIndicator2 = BusyIndicator(RemotePart, "ActivityIndicator2");
    btRemoteExport = Named(new TSuButtonAcc(QStringLiteral("Run"), RemotePart), "btRemoteExport");
    Button4 = Named(new TSuButtonAcc(QStringLiteral("Cancel"), RemotePart), "Button4");
    rrun->addWidget(ActivityIndicator2);
    rrun->addStretch();
    rrun->addWidget(btRemoteExport);
    rrun->addWidget(Button4);
    g->addLayout(rrun, 5, 0, 1, 2);
    root->addWidget(RemotePart);
    root->addStretch();

    // These labels are never shown. They only carry texts, so that the messages and the period
    // list can take their translated captions from the form.
    period0 = Named(new QLabel(QStringLiteral("Every hour"), this), "period0");
    period1 = Named(new QLabel(QStringLiteral("Every day"), this), "period1");
    lbFailed = Named(new QLabel(QStringLiteral("These profiles failed:"), this), "lbFailed");
    lbBadPort = Named(new QLabel(QStringLiteral("The port must be a number from 1 to 65535."), this), "lbBadPort");
    for (QLabel *l : {period0, period1, lbFailed, lbBadPort})
        l->hide();

    // The box cannot be unchecked: each click checks it again. setChecked() does not emit clicked,
    // so this does not call itself.
    connect(CheckBox1, &QCheckBox::clicked, CheckBox1, [this] { CheckBox1->setChecked(true); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { UpdateEventControls(); });
    connect(chCreateUpdateEvent, &QCheckBox::toggled, this, [this] { UpdateEventControls(); });
    connect(chRemote, &QCheckBox::toggled, this, [this] { UpdateRemote(); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunLocal(); });
    connect(btRemoteExport, &QPushButton::clicked, this, [this] { RunRemote(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined where TSpotwrightIni is a complete type, which FOwnDefault needs to delete its object.
TExportFrm::~TExportFrm() = default;

void TExportFrm::showEvent(QShowEvent *AEvent)
{
    // Translation has to come first, because the lines below copy the translated captions to the
    // remote buttons and into the period list.
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.Export.Captions"));
    vc::sw::ClearLoadedAdsCache();
    btRemoteExport->setText(Button1->text());
    Button4->setText(Button2->text());
    cbUpdatePeriod->clear();
    cbUpdatePeriod->addItems({period0->text(), period1->text()});
    cbUpdatePeriod->setCurrentIndex(0);
    // Events can only be handed over to a running player. Without its window both boxes are
    // disabled here and do not take their stored values.
    const bool byPlayer = vc::sw::PlayerWindow() != 0;
    CheckBox2->setEnabled(byPlayer);
    chCreateUpdateEvent->setEnabled(byPlayer);

    // The options shown belong to the default profile. When that is the current one, the live
    // settings object is edited directly; otherwise the default profile is read into an object the
    // dialog owns.
    if (vc::sw::IsDefaultProfile()) {
        DefAdSettings = vc::sw::Settings();
    } else {
        FOwnDefault = std::make_unique<TSpotwrightIni>();
        FOwnDefault->Read(vc::sw::GetDefaultSettingsFileName());
        DefAdSettings = FOwnDefault.get();
    }
    const TSpotwrightIni &D = *DefAdSettings;
    if (CheckBox2->isEnabled())
        CheckBox2->setChecked(D.ExportEvents);
    if (chCreateUpdateEvent->isEnabled())
        chCreateUpdateEvent->setChecked(D.CreateUpdateEvent);
    // The period is in minutes: 1440 selects "Every day", and any other value stays on "Every
    // hour", set above.
    if (D.UpdateEventPeriod == 1440)
        cbUpdatePeriod->setCurrentIndex(1);
    edUpdateEvGroup->setText(D.UpdateEventGroup);
    {
        // Without the blocker the toggle would run UpdateRemote while the fields are only half
        // loaded; it is called once below instead.
        const QSignalBlocker block(chRemote);
        chRemote->setChecked(D.Remote);
    }
    edRemoteAddress->setText(D.RemoteAddress);
    edRemotePort->setText(QString::number(D.RemotePort));
    edRemotePassword->setText(D.RemotePassword);
    chRemoteAudio->setChecked(D.RemoteExportAudio);
    UpdateEventControls();
    UpdateRemote();
    TFormEx::showEvent(AEvent);
}

void TExportFrm::UpdateEventControls()
{
    // The boxes form a chain: the update event needs the hand-over, and the period and group need
    // the update event. A disabled box counts as unchecked even if its tick is still there.
    const bool handOver = CheckBox2->isChecked() && CheckBox2->isEnabled();
    chCreateUpdateEvent->setEnabled(handOver);
    const bool update = chCreateUpdateEvent->isChecked() && chCreateUpdateEvent->isEnabled() && handOver;
    for (QWidget *w : std::initializer_list<QWidget *>{cbUpdatePeriod, Label4, edUpdateEvGroup})
        w->setEnabled(update);
}

void TExportFrm::UpdateRemote()
{
    // Only one Run and Cancel pair is usable at a time: the upper one without "Remote", the one
    // inside RemotePart with it.
    const bool on = chRemote->isChecked();
    RemotePart->setVisible(on);
    Button1->setEnabled(!on && !Running());
    Button2->setEnabled(!on && !FWorking);
    // The choice goes into the settings object at once, but reaches the file only with the next
    // SaveExportOptions. The pointer is tested because it is set only by showEvent.
    if (DefAdSettings)
        DefAdSettings->Remote = on;
    // The layout has to be worked out again before sizeHint() is read, or the fixed height would
    // still be that of the earlier state.
    layout()->activate();
    setFixedHeight(layout()->sizeHint().height());
}

void TExportFrm::SetWorking(bool B)
{
    FWorking = B;
    ActivityIndicator1->setVisible(B);
    // Only one run at a time, of either kind.
    Button1->setEnabled(!B && !FWorkingRemote && !chRemote->isChecked());
    // Button2 comes back only without "Remote", the same rule as in UpdateRemote.
    Button2->setEnabled(!B && !chRemote->isChecked());
    btRemoteExport->setEnabled(!B && !FWorkingRemote);
    chRemote->setEnabled(!B && !FWorkingRemote);
}

// The counterpart of SetWorking for uploads. Button2 needs no handling, since UpdateRemote has
// already disabled it when "Remote" is checked.
void TExportFrm::SetWorkingRemote(bool B)
{
    FWorkingRemote = B;
    ActivityIndicator2->setVisible(B);
    btRemoteExport->setEnabled(!B && !FWorking);
    Button4->setEnabled(!B);
    Button1->setEnabled(!B && !FWorking && !chRemote->isChecked());
    chRemote->setEnabled(!B && !FWorking);
}

bool TExportFrm::HandOverWanted() const { return CheckBox2->isChecked() && CheckBox2->isEnabled(); }

void TExportFrm::CopyExportOptions(TSpotwrightIni &ATarget, const TSpotwrightIni &ASource)
{
    // Lets a profile's object export with the options of the default profile, while its other
    // settings stay its own.
    ATarget.CreateUpdateEvent = ASource.CreateUpdateEvent;
    ATarget.ExportEvents = ASource.ExportEvents;
    ATarget.UpdateEventPeriod = ASource.UpdateEventPeriod;
    ATarget.RemoteAddress = ASource.RemoteAddress;
    ATarget.RemotePort = ASource.RemotePort;
    ATarget.RemotePassword = ASource.RemotePassword;
    ATarget.RemoteExportAudio = ASource.RemoteExportAudio;
}

bool TExportFrm::SaveExportOptions()
{
    // Nothing is loaded before the first show, so there is nothing to save either.
    if (!DefAdSettings)
        return false;
    // A port that is not one would be stored as 0 and break every later upload.
    const int port = PortOf(edRemotePort->text());
    // The check comes before the first assignment, so a wrong port leaves all options as they
    // were. StartRun then does not start a run.
    if (!port) {
        MyMessageBox(lbBadPort->text(), QStringLiteral("Remote"), MB_ICONWARNING);
        return false;
    }
    TSpotwrightIni &D = *DefAdSettings;
    // A disabled box does not show a choice, so the stored value is kept.
    if (chCreateUpdateEvent->isEnabled())
        D.CreateUpdateEvent = chCreateUpdateEvent->isChecked();
    // Only 60 or 1440 is written, so another stored period becomes 60 here unless "Every day" is
    // chosen.
    D.UpdateEventPeriod = cbUpdatePeriod->currentIndex() == 1 ? 1440 : 60;
    D.UpdateEventGroup = edUpdateEvGroup->text();
    D.RemoteAddress = edRemoteAddress->text();
    D.RemotePort = port;
    D.RemotePassword = edRemotePassword->text();
    D.RemoteExportAudio = chRemoteAudio->isChecked();
    return D.Save(vc::sw::GetDefaultSettingsFileName());
}

template <class TThrd> void TExportFrm::StartRun(void (TExportFrm::*ASetWorking)(bool))
{
    // Saving comes before the thread starts because the thread reads the default profile from its
    // file. A wrong port or a failed save ends it here.
    if (Running() || !SaveExportOptions())
        return;
    (this->*ASetWorking)(true);
    auto *t = new TThrd(this);
    // The thread frees itself when it ends, so t must not be used once Start() has succeeded.
    t->SetFreeOnTerminate(true);
    try {
        t->Start();
    } catch (const std::exception &E) {
        // A thread that never started cannot free itself. The busy state is taken back as well,
        // otherwise the dialog could not be closed any more.
        delete t;
        (this->*ASetWorking)(false);
        MyMessageBox(QString::fromLocal8Bit(E.what()), QStringLiteral("Error"), MB_ICONERROR);
    }
}

void TExportFrm::RunLocal() { StartRun<TExportThrd>(&TExportFrm::SetWorking); }

void TExportFrm::RunRemote() { StartRun<TRemoteExportThrd>(&TExportFrm::SetWorkingRemote); }

namespace {

QString FailedText(const QLabel *ACaption, const QStringList &AFailed)
{
    // For a failed default profile and "Evening" this gives an empty line and then "These profiles
    // failed: (Default), Evening".
    return QStringLiteral("\r\n\r\n") + ACaption->text() + QLatin1Char(' ') + AFailed.join(QStringLiteral(", "));
}

} // namespace

void TExportFrm::FinishLocalExport(int ACount, const QStringList &AFailed)
{
    // The option fields stay editable during a run, so this also stores what was changed
    // meanwhile.
    SaveExportOptions();
    // Has to come before accept(), because done() ignores every result while a run is going on.
    SetWorking(false);
    // The thread has put the starting settings back by now, so this is the work folder of the
    // profile that was open before the run.
    const QString work = vc::sw::WithSlash(vc::sw::Settings()->WorkFolder);
    QString text = QStringLiteral("Operation completed. %1 playlists were saved to %2 folder.\r\n\r\nEvents were saved to "
                                  "%3Events.sdl file.")
                       .arg(ACount)
                       .arg(work, work);
    if (!AFailed.isEmpty())
        text += FailedText(lbFailed, AFailed);
    MyMessageBox(text, QStringLiteral("Completed"), AFailed.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING);
    if (CheckBox2->isEnabled())
        vc::sw::Settings()->ExportEvents = CheckBox2->isChecked();
    accept();
    // The host is told only after a finished local export, also when some profiles failed.
    if (FHost)
        FHost->ResetChanged();
}

void TExportFrm::FinishRemoteExport(bool ASuccess, const QString &AErr, const QStringList &AFailed)
{
    SetWorkingRemote(false);
    // Success needs both a good upload and no failed profile. In every other case the dialog stays
    // open, so the run can be repeated.
    if (ASuccess && AFailed.isEmpty()) {
        MyMessageBox(QStringLiteral("Ads exported successfully."), QStringLiteral("Remote"), MB_ICONINFORMATION);
        accept();
        return;
    }
    // An upload that failed tells its own error; otherwise the profiles that could not be
    // exported are named (their previous playlists went up).
    const QString why = !ASuccess ? AErr : FailedText(lbFailed, AFailed).trimmed();
    MyMessageBox(QStringLiteral("Error exporting ads: ") + why, QStringLiteral("Remote"), MB_ICONERROR);
}

void TExportFrm::done(int AResult)
{
    if (Running())
        return; // a run keeps the dialog open
    SaveExportOptions(); // a port that is not one is told and nothing is saved
    TFormEx::done(AResult);
}

void TExportFrm::closeEvent(QCloseEvent *AEvent)
{
    // Refusing the event keeps the window open during a run, in step with done().
    if (Running()) {
        AEvent->ignore();
        return;
    }
    TFormEx::closeEvent(AEvent);
}

int ShowExportDialog(QWidget *AOwner, IAdsExportHost *AHost)
{
    // The dialog lives on this stack frame, and the thread's pointer F stays valid only because
    // exec() cannot return during a run.
    TExportFrm f(AHost, AOwner);
    return f.exec();
}

// ---- the threads ------------------------------------------------------------------------------

TExportThrdBase::TExportThrdBase(TExportFrm *AForm)
    : TSuThread(true), F(AForm), FCurProfile(vc::sw::CurrentProfile()), Profiles(vc::sw::GetProfileList()),
      FAdSettings(vc::sw::Settings())
{
    // The same order on every run, whatever the file system lists first.
    Profiles.sort();
    // Opening the log may throw, for example when the file cannot be created.
    try {
        FLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("Log/ads_export_ui.log"), 3, QStringConverter::Utf8);
    } catch (const std::exception &) {
        FLog.reset(); // the export runs without its log
    }
}

TExportThrdBase::~TExportThrdBase() = default;

void TExportThrdBase::LogLine(const QString &AText)
{
    // Every log call goes through here, because FLog may be empty.
    if (FLog)
        FLog->Log(AText, true);
}

QString TExportThrdBase::DisplayName(const QString &AProfile)
{
    // The default profile has an empty name, which would be invisible in the log and in the list
    // of failed profiles.
    return AProfile.isEmpty() ? QStringLiteral("(Default)") : AProfile;
}

void TExportThrdBase::Stash(std::unique_ptr<TSpotwrightIni> AObject)
{
    // Takes the object that ExchangeSettings gave back and sorts it by address. The starting
    // settings go to FStart, since others, such as the dialog's DefAdSettings, may still point to
    // them; the default profile's object goes to FDefault, since FDefaultRaw is needed for every
    // later profile.
    if (AObject.get() == FAdSettings)
        FStart = std::move(AObject);
    else if (AObject && AObject.get() == FDefaultRaw)
        FDefault = std::move(AObject);
    // anything else is a profile's object of this run: freed here
}

bool TExportThrdBase::LoadDefaultSettings()
{
    bool ok = false;
    // The exchange happens in the main thread, where the dialog uses the same settings. The lambda
    // writes ok by reference, and it is read right after the call.
    RunInMainThread([&] {
        vc::sw::SetCurrentProfile(QString());
        auto d = std::make_unique<TSpotwrightIni>();
        ok = d->Read(vc::sw::GetDefaultSettingsFileName());
        // The address has to be taken before d is moved away. The object then lives on as the
        // current settings until the next exchange returns it to Stash.
        FDefaultRaw = d.get();
        Stash(vc::sw::ExchangeSettings(std::move(d)));
    });
    return ok;
}

bool TExportThrdBase::LoadProfileSettings()
{
    bool ok = false;
    RunInMainThread([&] {
        vc::sw::SetCurrentProfile(FProfile);
        auto p = std::make_unique<TSpotwrightIni>();
        ok = p->Read(vc::sw::GetCurrentSettingsFileName());
        // Copied after Read, so the default profile's export options replace those in the
        // profile's own file.
        TExportFrm::CopyExportOptions(*p, *FDefaultRaw);
        // The object is swapped in even when Read failed; the caller skips the export then, and
        // RestoreStartSettings swaps it out again.
        Stash(vc::sw::ExchangeSettings(std::move(p)));
    });
    return ok;
}

void TExportThrdBase::RestoreStartSettings()
{
    // Brings the starting settings back, and Stash frees the profile's object that comes out.
    // FStart is empty afterwards until the next profile is loaded. The current profile name is not
    // changed here.
    RunInMainThread([&] {
        if (FStart)
            Stash(vc::sw::ExchangeSettings(std::move(FStart)));
    });
}

void TExportThrdBase::RestoreAll()
{
    // With at least one named profile FStart is already empty here and only the name is restored.
    // Without any, the default object is still current: it is exchanged now, lands in FDefault and
    // is freed by the reset. FDefaultRaw is cleared with it so that it does not dangle.
    RunInMainThread([&] {
        vc::sw::SetCurrentProfile(FCurProfile);
        if (FStart)
            Stash(vc::sw::ExchangeSettings(std::move(FStart)));
        FDefault.reset();
        FDefaultRaw = nullptr;
    });
}

bool TExportThrdBase::ExportCurrent(bool ANoUpdateEvent, bool AForceTrackLists)
{
    // The export gets no profile as argument, so the wanted one must have been loaded before. It
    // runs in this thread, which keeps the window responsive.
    const int n = vc::sw::RunAdsExport(true, ANoUpdateEvent, AForceTrackLists);
    if (n < 0) {
        LogLine(QStringLiteral("Export failed: ") + DisplayName(FProfile));
        return false;
    }
    // Only successful exports add to the total: results of 24, -1 and 24 give 48.
    N += n;
    return true;
}

void TExportThrd::HandOverToPlayer()
{
    bool failed = false;
    QString why;
    RunInMainThread([&] {
        // Asked again for each profile, so changing the box during a run counts from the next
        // profile on. An unwanted hand-over is no failure.
        if (!F->HandOverWanted())
            return;
        if (vc::sw::SendEventsToPlayer(vc::sw::GetEventsFileName(), FClear, &why))
            FClear = false; // only the first hand-over clears the player's advertisement events
        else
            failed = true;
    });
    if (failed) {
        LogLine(QStringLiteral("Hand-over failed: ") + DisplayName(FProfile) + QStringLiteral(": ") + why);
        // A profile whose export has already failed is in the list, and must not be named twice.
        if (!FFailed.contains(DisplayName(FProfile)))
            FFailed << DisplayName(FProfile);
    }
}

void TExportThrdBase::ExportEveryProfile(bool ADefaultNoUpdateEvent, bool AForceTrackLists, const QString &AStepLog,
                                         const std::function<void()> &AStep)
{
    // A profile that cannot be read is not exported: its defaults would empty its blocks
    // in the player. The events file of a failed export is still the previous whole one,
    // so the step after the export runs all the same.
    FProfile.clear();
    // The default profile must be loaded first, also when it turns out unreadable, because
    // LoadProfileSettings copies its options through FDefaultRaw.
    if (LoadDefaultSettings()) {
        LogLine(QStringLiteral("Default"));
        if (!ExportCurrent(ADefaultNoUpdateEvent, AForceTrackLists))
            FFailed << DisplayName(FProfile);
        LogLine(QStringLiteral("Default-Done"));
        AStep();
        LogLine(QStringLiteral("Default-") + AStepLog);
    } else {
        LogLine(QStringLiteral("Unable to read the default profile"));
        FFailed << DisplayName(FProfile);
    }
    for (const QString &name : std::as_const(Profiles)) {
        // Set before loading, since LoadProfileSettings, the log lines and the list of failures
        // all take the name from FProfile.
        FProfile = name;
        LogLine(QStringLiteral("Profile"));
        if (LoadProfileSettings()) {
            // Only the default profile writes the update event.
            if (!ExportCurrent(true, AForceTrackLists))
                FFailed << DisplayName(FProfile);
            LogLine(QStringLiteral("Profile-Done"));
            AStep();
            LogLine(QStringLiteral("Profile-") + AStepLog);
        } else {
            LogLine(QStringLiteral("Unable to read the profile ") + name);
            FFailed << DisplayName(FProfile);
        }
        // Runs after unreadable profiles as well, so the starting settings are current between two
        // profiles.
        RestoreStartSettings();
    }
    // Has to be done before the Finish method runs, which reads the current settings.
    RestoreAll();
}

void TExportThrd::Execute()
{
    SetThreadName(QStringLiteral("ExportThrd"));
    LogLine(QStringLiteral("=========== Export start ==========="));
    // The first false lets the default profile write its update event, and the second leaves the
    // track lists unforced.
    ExportEveryProfile(false, false, QStringLiteral("ToPlayer"), [this] { HandOverToPlayer(); });
    // The results are copied, so the call into the dialog does not depend on this thread's own
    // fields.
    const int n = N;
    const QStringList failed = FFailed;
    TExportFrm *form = F;
    RunInMainThread([form, n, failed] { form->FinishLocalExport(n, failed); });
    // The dialog may be gone by now, so only the log is used after the Finish call.
    LogLine(QStringLiteral("=========== Export end ==========="));
}

void TRemoteExportThrd::Execute()
{
    SetThreadName(QStringLiteral("RemoteExportThrd"));
    LogLine(QStringLiteral("=========== Remote start ==========="));
    bool uploadTried = false;
    // The first upload clears the player's advertisement events; after a failed one the
    // later profiles are exported here but not sent.
    ExportEveryProfile(true, true, QStringLiteral("Remote"), [&] {
        // If the default profile uploads and profile A fails, profile B stops here. Success stays
        // false and Err still holds A's error for the final message.
        if (uploadTried && !Success)
            return;
        Err.clear();
        // The second argument is true only for the first upload tried. When the default profile
        // cannot be read, that is the first readable named profile.
        Success = vc::sw::RunRemoteExport(Err, !uploadTried);
        uploadTried = true;
        if (!Success)
            LogLine(QStringLiteral("Upload failed: ") + DisplayName(FProfile) + QStringLiteral(": ") + Err);
    });
    const bool success = Success;
    const QString err = Err;
    const QStringList failed = FFailed;
    TExportFrm *form = F;
    RunInMainThread([form, success, err, failed] { form->FinishRemoteExport(success, err, failed); });
    LogLine(QStringLiteral("=========== Remote end ==========="));
}
