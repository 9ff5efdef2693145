/*
 * Forwards the tag database calls to the one global dmSQLite module, and gives -1, false or an
 * empty result when there is none. Setup makes the module and has to come before a connect, which
 * does nothing without it. The module's messages pass through one sink, first to the log and then
 * to NoteConnectionLine, which turns connection lines into notices of a lost or restored server.
 * The log and the notice state are each kept under a mutex of their own.
 */
#include "data/tags_dbaccess.h"

#include "data/db_log.h"
#include "data/db_sqlite.h"

#include <memory>
#include <mutex>

namespace vc::tagdb {

namespace {
std::mutex GLogLock;
std::unique_ptr<TDatabaseLog> GLog;
std::mutex GNoticeLock;
std::function<void(bool)> GNotice;
bool GLost = false;

// The module's own connection lines (its ping's and its connect's) mark the changes.
void NoteConnectionLine(const QString &AText)
{
    std::function<void(bool)> notice;
    bool lost = false;
    {
        std::lock_guard l(GNoticeLock);
        // GLost lets only a change through: a second failed ping while it is set, or a connect
        // while it is clear, takes the last branch and tells no one.
        if (AText.startsWith(QLatin1String("Ping failed; reconnecting")) && !GLost)
            lost = GLost = true;
        else if (AText.startsWith(QLatin1String("Connected [cid=")) && GLost)
            GLost = false;
        else
            return;
        // Copied under the lock and called after its release, so a notice may itself call
        // SetConnectionNotice or HasConnectionNotice without a deadlock.
        notice = GNotice;
    }
    if (notice)
        notice(lost);
}
} // namespace

void SetConnectionNotice(std::function<void(bool ALost)> ANotice)
{
    std::lock_guard l(GNoticeLock);
    GNotice = std::move(ANotice);
}

bool HasConnectionNotice()
{
    std::lock_guard l(GNoticeLock);
    return bool(GNotice);
}

void Setup(const QString &AUserDir, bool ASkipCacheValidation, bool ASQLiteIgnoreAccents)
{
    if (!dmSQLite)
        dmSQLite = new TdmSQLite();
    {
        std::lock_guard n(GNoticeLock);
        // A new setup counts as not lost, so its first "Connected" line gives no notice.
        GLost = false;
    }
    {
        std::lock_guard l(GLogLock);
        GLog = std::make_unique<TDatabaseLog>(AUserDir);
        dmSQLite->SetOnError([log = GLog->Sink()](QObject *ASender, const QString &AText, TErrorNotificationEventType AType) {
            log(ASender, AText, AType);
            NoteConnectionLine(AText);
        });
    }
    dmSQLite->SetUserDir(AUserDir);
    dmSQLite->SetSkipCacheValidation(ASkipCacheValidation);
    dmSQLite->SetSQLiteIgnoreAccents(ASQLiteIgnoreAccents);
}

void ConnectSQLite(const QString &ADBPath)
{
    if (dmSQLite)
        dmSQLite->Connect(ADBPath);
}

void ConnectMySQL(const QString &AHost, const QString &AUser, const QString &APass, const QString &ADatabase)
{
    if (dmSQLite)
        dmSQLite->Connect(AHost, AUser, APass, ADatabase);
}

void Done()
{
    // The sink goes first because it writes into the log; the module is freed next and the log
    // last.
    if (dmSQLite)
        dmSQLite->SetOnError({});
    FreeDmSQLite();
    std::lock_guard l(GLogLock);
    GLog.reset();
}

bool HaveDatabase()
{
    return dmSQLite != nullptr;
}

QString LastError()
{
    std::lock_guard l(GLogLock);
    return GLog ? GLog->LastError() : QString();
}

int64_t GetTrackId(const QString &AFN, bool ACreate)
{
    return dmSQLite ? dmSQLite->GetTrackId(AFN, ACreate) : -1;
}

void CacheGet(const QString &AFN, int64_t ATrackId, TPlaylistEntry &T, bool &ATag, bool &ALength)
{
    // Cleared first, so that without a module the caller sees T was not filled.
    ATag = ALength = false;
    if (!dmSQLite)
        return;
    const TCacheItem c = dmSQLite->CacheGet(AFN, ATrackId, T);
    ATag = c.testFlag(TCacheMember::crTag);
    ALength = c.testFlag(TCacheMember::crLength);
}

void CacheSetTag(const QString &AFN, int64_t ATrackId, const TPlaylistEntry &T)
{
    if (dmSQLite)
        dmSQLite->CacheSet(AFN, ATrackId, T, TCacheMember::crTag);
}

bool GetTrackParams(int64_t ATrackId, TPlaylistEntry &T)
{
    bool valid = false;
    return dmSQLite && dmSQLite->GetTrackParams(ATrackId, T, valid);
}

bool GetTrackRecords(std::vector<TTrackRecord> &ARecords, bool ARuleFields)
{
    return dmSQLite && dmSQLite->GetTrackRecords(ARecords, ARuleFields);
}

bool SetTrackParams(int64_t ATrackId, const TPlaylistEntry &T)
{
    return dmSQLite && dmSQLite->SetTrackParams(ATrackId, T);
}

bool DelTrackParams(const QString &AFN)
{
    return dmSQLite && dmSQLite->DelTrackParams(AFN);
}

} // namespace vc::tagdb
