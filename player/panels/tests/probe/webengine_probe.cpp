// Shows when the web engine joins a process: a web tab is made and shown, then a page is
// opened in it. "webengine_probe <module>" prints one line per step, "<step> <mapped>",
// where mapped is 1 once the engine's library is in the process's memory map.
#include "core/playerini.h"
#include "core/systemini.h"
#include "player/panels/fr_webbrowser.h"
#include "player/panels/vc_webengineloader.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

bool EngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

void Report(const char *AStep)
{
    std::printf("%s %d\n", AStep, EngineMapped() ? 1 : 0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vc::SetWebEngineModulePath(QString::fromLocal8Bit(argv[1]));
    Report("start");
    // No settings module here: the tab reads settings of its own, at their defaults.
    TPlayerIni player;
    TSystemIni system;
    const vc::TSettingsRefs settings(nullptr, player, system);
    vc::TWebBrowserFr fr(settings);
    fr.Init();
    fr.resize(640, 480);
    fr.show();
    QApplication::processEvents();
    Report("shown");
    QObject::connect(&fr, &vc::TWebBrowserFr::NavigationCompleted, &app, [](bool AOk) {
        Report(AOk ? "page" : "page-failed");
        QApplication::exit(0);
    });
    QTimer::singleShot(60000, &app, [] {
        Report("timeout");
        QApplication::exit(1);
    });
    fr.findChild<QComboBox *>(QStringLiteral("cbURL"))->setEditText(QStringLiteral("about:blank"));
    fr.NavigateToAddress();
    return QApplication::exec();
}
