// A stand-in player for the restart test. It runs the real options dialog offscreen with
// a stand-in main window and the settings in $VC_PROBE_DIR, and logs what happens to
// "probe.log" there. "--ok <guard pid>": the guard handed over is the one watching it; OK
// is pressed on a change that needs a restart and the question answered Yes. Without
// arguments (the guard's restart) it logs what "system.ini" holds and ends.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/settings/frm_settings.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {

QString GDir;
bool GClosed = false;

void Log(const QString &ALine)
{
    QFile f(GDir + QStringLiteral("/probe.log"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((ALine + QLatin1Char('\n')).toUtf8());
}

class TStandInWindow : public vc::IPlayerWindow
{
public:
    void CloseMainWindow() override
    {
        GClosed = true;
        Log(QStringLiteral("close %1").arg(CloseReason));
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
    bool IsMainWindowMinimized() const override { return false; }
    void MinimizeApplication() override {}
    void RestoreApplication() override {}
    bool DoSaveProfile(const QString &AFileName, TScheduleSaveOptions, bool) override
    {
        Log(QStringLiteral("profile ") + AFileName);
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GDir = qEnvironmentVariable("VC_PROBE_DIR");
    const QStringList args = QCoreApplication::arguments().mid(1);
    Log(QStringLiteral("start %1 args=%2").arg(QCoreApplication::applicationPid()).arg(args.join(QLatin1Char(' '))));

    TPlayerIni player;
    TSystemIni system;
    TProfileStd profile;
    TSettingsTargets t;
    t.Player = &player;
    t.System = &system;
    t.Profile = &profile;
    t.PlayerFile = GDir + QStringLiteral("/player.ini");
    t.SystemFile = GDir + QStringLiteral("/system.ini");
    t.AutostartFolder = GDir + QStringLiteral("/autostart");
    t.DataFolder = GDir + QLatin1Char('/');
    if (args.isEmpty()) {
        vc::LoadSettingsFile(&system, t.SystemFile);
        Log(QStringLiteral("device ") + (system.OutputDevice->Count() ? system.OutputDevice->GetItem(0)->DeviceID : QString()));
        return 0;
    }

    SetWatchdogProcess(args.value(1).toLongLong());
    vc::SetMessageBoxPresenter([](const QString &AText, const QString &ACaption, int) {
        Log(QStringLiteral("box ") + ACaption + QStringLiteral(": ") + AText);
        return ACaption == QLatin1String("Restart required") ? IDYES : IDOK;
    });
    TStandInWindow window;
    SetPlayerForm(&window);
    SetProfileFileName(GDir + QStringLiteral("/Profile/main.prf"));
    while (system.OutputDevice->Count() < 7)
        system.OutputDevice->Add();
    for (int slot : {0, 1})
        system.OutputDevice->GetItem(slot)->Method = -1;
    auto *dialog = new TfrmSettings(nullptr, t);
    dialog->FormShow();
    // The first real main device where there was none needs a fresh start.
    system.OutputDevice->GetItem(0)->Method = 0;
    system.OutputDevice->GetItem(0)->DeviceID = QStringLiteral(":default");
    Log(QStringLiteral("ok %1").arg(dialog->Button1Click() ? 1 : 0));
    Log(QStringLiteral("guard %1").arg(WatchdogProcessId()));
    delete dialog;
    // Posted after any close the dialog's end asked for.
    QMetaObject::invokeMethod(
        &app,
        [] {
            if (!GClosed) {
                Log(QStringLiteral("running on"));
                QCoreApplication::exit(0);
            }
        },
        Qt::QueuedConnection);
    const int rc = app.exec();
    SetPlayerForm(nullptr);
    Log(QStringLiteral("end"));
    return rc;
}
