/*
 * Polls the listener numbers of the enabled outputs, in a background thread or at once in the
 * caller's thread. A pass goes through the outputs by index: it copies an output's connection data
 * under the broadcast lock, queries the server or relay with the lock released, then takes the
 * lock again to store the numbers, provided the same output is still at that index. The sum goes
 * into a process-wide total and peak with a lock of their own. The XML helpers at the end pick the
 * counts out of the servers' answers.
 */
#include "player/broadcast/broadcast_stats.h"

#include "core/audioexception.h"
#include "core/broadcastsettings.h"
#include "core/httpclient.h"
#include "core/suthread.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/audiolib_wma.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

namespace vc {

namespace {

// Guards GTotal and GPeak; readers share it, so they never wait for a network query.
std::shared_mutex GTotalsLock;
int GTotal = 0;
int GPeak = 0;
std::mutex GReaderLock;
class TStatsReaderThrd;
TStatsReaderThrd *GReader = nullptr;
std::mutex GClockLock;
std::function<QDateTime()> GClock;

// The clock runs with GClockLock held, so a clock function must not call StatsClockNow or
// SetStatsClock itself.
QDateTime StatsNow()
{
    std::lock_guard<std::mutex> G(GClockLock);
    return GClock ? GClock() : QDateTime::currentDateTime();
}

// Gives 0 when the element is missing, empty or not a number.
int FirstNumber(const QString &AText, const QString &AName)
{
    return ParseXmlValues(AText, {AName}).first().trimmed().toInt();
}

// Working data of one query. The strings are copies, so the network part needs no lock; InEncoder
// serves only to recognise the output afterwards and is not dereferenced outside the lock.
struct TStatReader
{
    const TBroadcastOutput *InEncoder = nullptr;
    DWORD hEncoder = 0;
    QString Server, Password, RelayServer, RelayMount;
    bool RelaySSL = false;
    int RelayType = -1;
    int Listeners = 0;
    // -1 means the server gave no peak; ReadAll then derives one from the listener counts it sees.
    int PeakListeners = -1;
    bool IntSrv = false;
    QString StatError;

    // 0 read it, 1 disabled, 2 gone.
    int SetStatsServer(TBroadcastSettings *S, int I)
    {
        TBroadcastLock L;
        // The list may have shrunk since ReadAll took its count.
        if (I >= S->BOutputs->Count())
            return 2;
        const TBroadcastOutput *O = S->BOutputs->Items(I);
        if (!O->bEnabled || !S->bEnableBroadcast)
            return 1;
        InEncoder = O;
        hEncoder = DWORD(O->hEncoder);
        Server = O->sServer;
        for (const char *Scheme : {"http://", "https://"})
            if (Server.startsWith(QLatin1String(Scheme), Qt::CaseInsensitive)) {
                Server = Server.mid(int(strlen(Scheme)));
                break;
            }
        Password = O->sPassword;
        // With a relay the listeners are counted there, so its address and the admin password
        // replace the output's own.
        if (O->bUseRelay) {
            RelayServer = O->sRelayAddress;
            RelayMount = O->sRelayMount;
            RelayType = O->iRelayType;
            Password = O->sAdminPassword;
            RelaySSL = O->bRelaySSL;
        }
        return 0;
    }

    // The part after a comma is the stream id: "host:8000,3" asks host:8000 for sid 3, and without
    // a comma sid is 1. The password is percent-encoded so that a character such as & can't end
    // the parameter.
    void ReadShoutcast(const QString &AServer)
    {
        const int Comma = AServer.indexOf(QLatin1Char(','));
        const QString Host = Comma < 0 ? AServer : AServer.left(Comma);
        const QString Sid = Comma < 0 ? QStringLiteral("1") : AServer.mid(Comma + 1);
        const QString Answer =
            HTTPGet(QStringLiteral("http://%1/admin.cgi?pass=%2&mode=viewxml&page=1&sid=%3")
                        .arg(Host, QString::fromLatin1(QUrl::toPercentEncoding(Password)), Sid),
                    QString(), QString());
        const QStringList V = ParseXmlValues(Answer, {QStringLiteral("CURRENTLISTENERS"), QStringLiteral("PEAKLISTENERS")});
        Listeners = V[0].trimmed().toInt();
        PeakListeners = V[1].trimmed().toInt();
    }

    void ReadServer()
    {
        // Our own server needs no query; ReadAll takes the count the output already carries.
        if (Server.startsWith(QLatin1String("[I"))) {
            IntSrv = true;
            return;
        }
        const int Kind = GetServerType(Server);
        if (Kind == 0 || Kind == 2) {
            ReadShoutcast(Server);
        } else if (Kind == 1) {
            const char *A = BASS_Encode_CastGetStats(hEncoder, BASS_ENCODE_STATS_ICE, nullptr);
            if (!A)
                throw Exception(QStringLiteral("%1 (CastGetStats)").arg(GetAudioErrorText(BASS_ErrorGetCode(), true)));
            Listeners = FirstNumber(QString::fromUtf8(A), QStringLiteral("Listeners"));
        } else if (Kind == 5) {
            const DWORD N = BASS_WMA_EncodeGetClients(DWORD(hEncoder));
            // The library reports an error as -1, which would otherwise lower the total; it counts
            // as no listeners.
            Listeners = N == DWORD(-1) ? 0 : int(N);
        }
    }

    // Fills in the numbers or StatError. After an exception Listeners keeps its initial 0, so a
    // server that can't be reached adds nothing to the total.
    void Read()
    {
        try {
            if (RelayType == -1) {
                ReadServer();
            } else if (RelayType == 0) {
                ReadShoutcast(RelayServer + (RelayMount.isEmpty() ? QString() : QLatin1Char(',') + RelayMount));
            } else if (RelayType == 1) {
                const QString Base = (RelaySSL ? QStringLiteral("https://") : QStringLiteral("http://")) + RelayServer;
                // A password of the form "user:password" selects the server-wide statistics and is
                // split at the first colon, so "admin:a:b" logs in as admin with "a:b". Without a
                // colon the user is "source" and only the mount's client list is asked for.
                const int Colon = Password.indexOf(QLatin1Char(':'));
                if (Colon < 0) {
                    const QString A = HTTPGet(QStringLiteral("%1/admin/listclients?mount=%2")
                                                  .arg(Base, QString::fromLatin1(QUrl::toPercentEncoding(RelayMount))),
                                              QStringLiteral("source"), Password);
                    Listeners = FirstNumber(A, QStringLiteral("Listeners"));
                } else {
                    const QString A = HTTPGet(Base + QStringLiteral("/admin/stats"), Password.left(Colon),
                                              Password.mid(Colon + 1));
                    Listeners = RelayMount.isEmpty() ? FirstNumber(A, QStringLiteral("listeners"))
                                                     : GetIcecastMountListeners(A, RelayMount);
                }
            }
        } catch (const std::exception &E) {
            // Never a password or an admin address in the shown text.
            StatError = StripUrlCredentials(QString::fromUtf8(E.what()));
            // Replaces the whole word around each "admin.cgi", since the address carries the
            // password as a parameter. The loop ends because the replacement doesn't contain the
            // searched text.
            for (int At = StatError.indexOf(QLatin1String("admin.cgi")); At >= 0;
                 At = StatError.indexOf(QLatin1String("admin.cgi"))) {
                int From = At, To = At;
                while (From > 0 && !StatError[From - 1].isSpace())
                    From--;
                while (To < StatError.size() && !StatError[To].isSpace())
                    To++;
                StatError.replace(From, To - From, QStringLiteral("(admin page)"));
            }
            // An empty search string would match at every position and fill the message with
            // asterisks. The encoded form is masked too, as it is the one used in addresses.
            if (!Password.isEmpty()) {
                StatError.replace(QString::fromLatin1(QUrl::toPercentEncoding(Password)), QStringLiteral("***"));
                StatError.replace(Password, QStringLiteral("***"));
            }
        }
    }
};

// One pass; answers the total.
int ReadAll(TBroadcastSettings *S, const std::function<bool()> &ATerminated)
{
    int Total = 0;
    // The count is taken once, so an output added during the pass waits for the next one.
    int Count;
    {
        TBroadcastLock L;
        Count = S->BOutputs->Count();
    }
    for (int i = 0; i < Count && !ATerminated(); i++) {
        TStatReader R;
        // Disabled outputs are left out of the total and keep their last stored numbers.
        if (R.SetStatsServer(S, i) != 0)
            continue;
        R.Read();
        if (ATerminated())
            break;
        TBroadcastLock L;
        // The query may have taken long and the list may have changed meanwhile; comparing the
        // pointer keeps the result from landing on another output that moved to this index.
        if (i >= S->BOutputs->Count() || S->BOutputs->Items(i) != R.InEncoder)
            continue;
        TBroadcastOutput *O = S->BOutputs->Items(i);
        if (R.IntSrv)
            R.Listeners = O->Listeners();
        // The stored peak never falls here. With 40 stored, a server peak of 50 makes it 50; with
        // 60 stored, a server peak of 50 leaves 60 unless the current count is higher still.
        if (R.PeakListeners == -1 || O->PeakListeners() >= R.PeakListeners) {
            if (R.Listeners > O->PeakListeners())
                O->SetPeakListeners(R.Listeners);
        } else {
            O->SetPeakListeners(R.PeakListeners);
        }
        O->SetListeners(R.Listeners);
        O->StatsError = R.StatError;
        Total += R.Listeners;
        const QDateTime Now = StatsNow();
        const int Minute = Now.time().minute();
        // One history entry per minute: passes at 12:05:10 and 12:05:40 add one, the pass at
        // 12:06:10 the next.
        if (Minute != O->LastQMinute) {
            O->LastQMinute = Minute;
            O->Q.Add(TBOListeners{R.Listeners, ToTDateTime(Now)});
        }
    }
    return Total;
}

void StoreTotal(int ATotal)
{
    std::unique_lock<std::shared_mutex> W(GTotalsLock);
    GTotal = ATotal;
    if (ATotal > GPeak)
        GPeak = ATotal;
}

class TStatsReaderThrd : public TSuThread
{
public:
    // The interval is copied here, so a changed setting takes effect only with a new reader.
    TStatsReaderThrd(TBroadcastSettings *S) : TSuThread(true), FSettings(S), FInterval(S->StatsCheckInterval) {}

protected:
    void TerminatedSet() override
    {
        // Taking the lock keeps the wake-up from falling between the reader's check of
        // Terminated() and its wait, where it would be lost and the reader would sleep out the
        // interval.
        std::lock_guard<std::mutex> G(FLock);
        FCond.notify_all();
    }
    void Execute() override
    {
        for (;;) {
            const int Total = ReadAll(FSettings, [this] { return Terminated(); });
            // A terminated pass may have covered only some of the outputs, so its total is
            // dropped.
            if (Terminated())
                break;
            StoreTotal(Total);
            std::unique_lock<std::mutex> G(FLock);
            FCond.wait_for(G, std::chrono::milliseconds(FInterval), [this] { return Terminated(); });
            if (Terminated())
                break;
        }
    }

private:
    TBroadcastSettings *const FSettings;
    const int FInterval;
    std::mutex FLock;
    std::condition_variable FCond;
};

} // namespace

void StartStatsReader(TBroadcastSettings *ASettings)
{
    // A second call while a reader is registered does nothing, and its settings argument is
    // ignored.
    std::lock_guard<std::mutex> G(GReaderLock);
    if (GReader)
        return;
    GReader = new TStatsReaderThrd(ASettings);
    GReader->Start();
}

void StopStatsReader()
{
    TStatsReaderThrd *R;
    {
        // The pointer is taken out under the lock and the waiting done after it, so a concurrent
        // second stop finds null and can't delete the same thread twice.
        std::lock_guard<std::mutex> G(GReaderLock);
        R = GReader;
        GReader = nullptr;
    }
    if (!R)
        return;
    R->Terminate();
    const TThreadWaitHandle Done = R->WaitHandle();
    // A reader that is sleeping wakes and ends quickly, but one inside a network call may take
    // longer; after 250 ms it is handed over instead of holding up the caller.
    if (Done && Done->WaitFor(250)) {
        delete R;
        return;
    }
    TerminateThreadBackground(R, 0);
}

// Blocks the caller for the network queries of all enabled outputs, and can't be cancelled.
void ReadAllStatsNow(TBroadcastSettings *ASettings)
{
    StoreTotal(ReadAll(ASettings, [] { return false; }));
}

int GetTotalListeners()
{
    std::shared_lock<std::shared_mutex> R(GTotalsLock);
    return GTotal;
}

int GetPeakListeners()
{
    std::shared_lock<std::shared_mutex> R(GTotalsLock);
    return GPeak;
}

// Leaves the peak alone, even when N is above it; only StoreTotal raises it along with the total.
void SetTotalListeners(int N)
{
    std::unique_lock<std::shared_mutex> W(GTotalsLock);
    GTotal = N;
}

void SetPeakListeners(int N)
{
    std::unique_lock<std::shared_mutex> W(GTotalsLock);
    GPeak = N;
}

void SetStatsClock(std::function<QDateTime()> AClock)
{
    std::lock_guard<std::mutex> G(GClockLock);
    GClock = std::move(AClock);
}

QDateTime StatsClockNow() { return StatsNow(); }

// The result has one value per name, in the order of ANames and empty where nothing was found, so
// callers may index it unchecked. Malformed text ends the loop, and values found before that point
// are kept.
QStringList ParseXmlValues(const QString &AText, const QStringList &ANames)
{
    QStringList Values;
    QList<bool> Found;
    for (int i = 0; i < ANames.size(); i++) {
        Values << QString();
        Found << false;
    }
    int Missing = int(ANames.size());
    QXmlStreamReader X(AText);
    QString Cur, Text;
    bool Leaf = false; // inside an element that has no child element (yet)
    while (!X.atEnd() && Missing > 0) {
        switch (X.readNext()) {
        case QXmlStreamReader::StartElement:
            Cur = X.name().toString();
            Text.clear();
            Leaf = true;
            break;
        case QXmlStreamReader::Characters:
            // Text is appended because the reader may deliver it in several pieces.
            if (Leaf)
                Text += X.text();
            break;
        case QXmlStreamReader::EndElement:
            // Only a name's first element counts; a later one neither replaces it nor
            // counts as another name found.
            if (Leaf)
                for (int i = 0; i < ANames.size(); i++)
                    if (!Found[i] && Cur.compare(ANames[i], Qt::CaseInsensitive) == 0) {
                        Values[i] = Text;
                        Found[i] = true;
                        Missing--;
                    }
            // Cleared so that the parent's end tag doesn't count as a leaf: in <A><B>5</B></A>
            // only B gets a value.
            Leaf = false;
            break;
        default:
            break;
        }
    }
    return Values;
}

// Skips a server-wide count that stands ahead of the sources: with 120 at the top and 35 inside
// the source whose mount is "/live", asking for "/live" gives 35. The mount must match exactly,
// case included; an unknown one gives 0.
int GetIcecastMountListeners(const QString &AText, const QString &AMount)
{
    QXmlStreamReader X(AText);
    bool InSource = false;
    while (!X.atEnd()) {
        if (X.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString Name = X.name().toString();
        if (!InSource && Name.compare(QLatin1String("source"), Qt::CaseInsensitive) == 0
            && X.attributes().value(QLatin1String("mount")) == AMount)
            InSource = true;
        else if (InSource && Name.compare(QLatin1String("listeners"), Qt::CaseInsensitive) == 0)
            return X.readElementText().trimmed().toInt();
    }
    return 0;
}

} // namespace vc
