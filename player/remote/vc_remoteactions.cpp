// The actions of the remote-control server: each answers a text or an XML document.
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "player/remote/vc_remote.h"

#include <QCoreApplication>

namespace vc {

namespace {

QString ProgramVersion()
{
    return GetExeVersion(QCoreApplication::applicationFilePath());
}

// Reads no player object (the version is kept, the uptime is a tick difference), so a busy
// main thread does not hold up monitoring polls.
void GetStatus(TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Status>"));
    xml.Line(QStringLiteral("<Player version=\"%1\" uptime=\"%2\" />").arg(ProgramVersion()).arg(GetSessionUptimeMS() / 1000));
    xml.Line(QStringLiteral("</Status>"));
    xml.Into(AAnswer);
}

} // namespace

void TRemoteControl::Dispatch(const QString &AAction, const TRemoteQuery &AQuery, TRemoteAnswer &AAnswer)
{
    if (DispatchPlaylistAction(*this, AAction, AQuery, AAnswer) || DispatchListAction(*this, AAction, AQuery, AAnswer) ||
        DispatchCompressorAction(*this, AAction, AQuery, AAnswer) || DispatchOutputAction(*this, AAction, AQuery, AAnswer) ||
        DispatchStationAction(*this, AAction, AQuery, AAnswer) || DispatchTagAction(*this, AAction, AQuery, AAnswer) ||
        DispatchTrackAction(*this, AAction, AQuery, AAnswer) || DispatchScheduleAction(*this, AAction, AQuery, AAnswer))
        return;
    if (AAction == QLatin1String("playbackinfo"))
        GetPlaybackInfo(*this, AAnswer);
    else if (AAction == QLatin1String("status"))
        GetStatus(AAnswer);
    else if (AAction == QLatin1String("about"))
        AAnswer.Text(QStringLiteral("Vellacast ") + ProgramVersion());
    else
        AAnswer.Text(QStringLiteral("E005: Unknown action"), 400);
}

} // namespace vc
