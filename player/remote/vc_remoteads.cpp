#include "player/remote/vc_remoteads.h"

#include "player/remote/vc_remote.h"

namespace vc {

void ProcessSpotwrightRemote(TRemoteControl &ARemote, const QString &AArchive, TRemoteAnswer &AAnswer)
{
    (void)ARemote;
    (void)AArchive;
    AAnswer.Text(QStringLiteral("Advertisement import is not available"), 500);
}

} // namespace vc
