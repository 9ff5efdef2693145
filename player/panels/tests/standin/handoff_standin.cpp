// Stands in for the editors in the hand-off tests. Copied as "Fadecraft" or "Cuebench",
// it appends its arguments to <VC_STANDIN_DIR>/<name>.log (one JSON object a line).
// Cuebench waits until <VC_STANDIN_DIR>/release-<pid> or "release-all" exists.
// Fadecraft works through VC_STANDIN_ACTIONS, comma-separated:
//   nav:<wParam>    posts 0x8163 to the -handle= window and logs the answer record
//   stall:<wParam>  posts 0x8163, then stops listening (logs {"stalled":true}) until
//                   <VC_STANDIN_DIR>/release-nav exists; an answer that still comes in
//                   afterwards is logged as usual
//   result:<file>   sends the file's bytes as WM_COPYDATA 0x8087
//   mute:<n>        sends 0x80E7 with wParam n
// and ends with {"done":true}.
#include "core/crossfaderecords.h"
#include "platform/winapi/ipc_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

QString GLog;

void Log(const QJsonObject &AObj)
{
    QFile f(GLog);
    if (f.open(QIODevice::Append))
        f.write(QJsonDocument(AObj).toJson(QJsonDocument::Compact) + '\n');
}

bool WaitFor(const std::function<bool()> &APred, int AMs)
{
    QElapsedTimer t;
    t.start();
    while (!APred()) {
        if (t.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString dir = qEnvironmentVariable("VC_STANDIN_DIR");
    GLog = dir + QLatin1Char('/') + name + QStringLiteral(".log");
    const QStringList args = QCoreApplication::arguments().mid(1);
    Log({{QStringLiteral("argv"), QJsonArray::fromStringList(args)},
         {QStringLiteral("cwd"), QDir::currentPath()},
         {QStringLiteral("pid"), QCoreApplication::applicationPid()}});

    if (name == QLatin1String("Cuebench")) {
        const QString mine = dir + QStringLiteral("/release-") + QString::number(QCoreApplication::applicationPid());
        const QString all = dir + QStringLiteral("/release-all");
        WaitFor([&] { return QFile::exists(mine) || QFile::exists(all); }, 30000);
        return 0;
    }

    HWND player = 0;
    for (const QString &a : args)
        if (a.startsWith(QLatin1String("-handle=")))
            player = a.mid(8).toULongLong();
    AllowMessageBetweenPrograms(WM_APP + 0x163);
    AllowMessageBetweenPrograms(WM_APP + 0xE7);
    int replies = 0;
    const HWND own = AllocateHWnd([&](HWND, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
        if (AMsg != WM_COPYDATA)
            return 0;
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam));
        QJsonObject o{{QStringLiteral("dwData"), qint64(cds->dwData)},
                      {QStringLiteral("size"), qint64(cds->cbData)},
                      {QStringLiteral("sender"), QString::number(AWParam)}};
        if (const auto f = vc::DecodeCrossfadeFiles(cds->lpData, cds->cbData)) {
            o[QStringLiteral("f0")] = f->File0;
            o[QStringLiteral("f1")] = f->File1;
            o[QStringLiteral("f2")] = f->File2;
            o[QStringLiteral("params")] = f->Params;
        }
        Log({{QStringLiteral("reply"), o}});
        ++replies;
        return 1;
    });
    for (const QString &action : qEnvironmentVariable("VC_STANDIN_ACTIONS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString kind = action.section(QLatin1Char(':'), 0, 0);
        const QString value = action.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("nav")) {
            const int before = replies;
            PostMessage(player, WM_APP + 0x163, value.toULongLong(), LPARAM(own));
            if (!WaitFor([&] { return replies > before; }, 5000))
                Log({{QStringLiteral("reply"), QStringLiteral("none")}});
        } else if (kind == QLatin1String("stall")) {
            const int before = replies;
            PostMessage(player, WM_APP + 0x163, value.toULongLong(), LPARAM(own));
            Log({{QStringLiteral("stalled"), true}});
            // No events run meanwhile: the player's answer finds nobody listening.
            const QString release = dir + QStringLiteral("/release-nav");
            QElapsedTimer t;
            t.start();
            while (!QFile::exists(release) && t.elapsed() < 30000)
                QThread::msleep(10);
            WaitFor([&] { return replies > before; }, 2000);
        } else if (kind == QLatin1String("result")) {
            QFile f(value);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            COPYDATASTRUCT cds;
            cds.dwData = vc::kCrossfadeResultKind;
            cds.cbData = DWORD(bytes.size());
            cds.lpData = bytes.constData();
            SendMessage(player, WM_COPYDATA, WPARAM(own), LPARAM(reinterpret_cast<intptr_t>(&cds)));
        } else if (kind == QLatin1String("mute")) {
            SendMessage(player, WM_APP + 0xE7, value.toULongLong(), 0);
        }
    }
    Log({{QStringLiteral("done"), true}});
    DeallocateHWnd(own);
    return 0;
}
