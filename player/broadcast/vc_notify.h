#pragma once
// Notifications for the station's staff: a streaming-server problem, silence on the air or
// any other error goes to every user request that subscribes to its kind, by e-mail (the
// hosted mail service or an SMTP server) or as an HTTP GET or POST.
//
//   vc::SendNotification("Cannot connect (output 1)", vc::TVcNotifyType::ntServer, -1);
#include "core/services.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace vc {

enum class TVcNotifyType { ntServer = 0, ntSilence = 1, ntError = 2 };
// "server", "silence", "error".
QString NotifyTypeName(TVcNotifyType AKind);

struct TEmailParams
{
    TEmailServiceType EmailService = TEmailServiceType::esHosted;
    QString EmailSubject = QStringLiteral("Notification");
    QString EmailFrom;
    QString EmailHost;
    int EmailPort = 25;
    QString EmailUser;
    QString EmailPassword;
    bool EmailUseTLS = false;
    QString EmailServiceKey;
    QString EmailServiceHost; // "host" or "host:port" of the hosted mail service
};
// A copy of the player settings' e-mail values.
TEmailParams LoadEmailParams();

// Main thread. ATestIndex -1: a real notification to every enabled request that wants the
// kind (only while the requests are switched on); otherwise a test of that one request.
void SendNotification(const QString &AText, TVcNotifyType AKind, int ATestIndex);
// Sends one message now by the configured service; raises an Exception on failure.
void SendEmailNotification(const QString &ATo, const QString &AText, const TEmailParams &AParams);

// The rapid e-mail limit: in a burst of e-mail notifications less than a minute apart the
// third carries a notice and starts a pause of two hours in which none is sent (each one
// dropped is logged).
constexpr int64_t EmailBurstGapMS = 60000;
constexpr int64_t EmailPauseMS = 7200000;
enum class TEmailLimit { elSend, elSendWithNotice, elDrop };
// Counts one e-mail notification at the tick.
TEmailLimit CountEmailNotification(int64_t ATick);
// The clock of the limit (tests set their own; empty: GetTickCountMS); also restarts the
// count.
void SetEmailLimitClock(std::function<int64_t()> AClock);

} // namespace vc
