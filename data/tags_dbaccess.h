#pragma once
// The track record manager's way into the track database module (the per-track parameters
// and the tag cache), kept in a unit of its own so the manager does not depend on the
// module's header.
#include "core/playlistentry.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One track of a read of many (TdmSQLite::GetTrackRecords): the caller sets TrackId and
// Entry (with its Filename); the read adds what GetTrackParams and CacheGet give that track.
struct TTrackRecord
{
    int64_t TrackId = -1;
    TPlaylistEntry Entry;
    bool Found = false;  // the track's row was read
    bool Params = false; // valid stored parameters, now in Entry
    bool Tag = false, Length = false; // what the tag cache gave Entry
};

namespace vc::tagdb {

// Makes the module when there is none, points its error sink at "Log/database.log" in
// AUserDir (keeping the last error) and sets its switches.
void Setup(const QString &AUserDir, bool ASkipCacheValidation, bool ASQLiteIgnoreAccents);
void ConnectSQLite(const QString &ADBPath);
void ConnectMySQL(const QString &AHost, const QString &AUser, const QString &APass, const QString &ADatabase);
// Frees the module and the log.
void Done();
// Told (on any thread) when the ping finds the server connection lost (ALost) and when it
// is made again: the owner's own log says so, not only the database log. Empty: no one.
void SetConnectionNotice(std::function<void(bool ALost)> ANotice);
bool HasConnectionNotice();
bool HaveDatabase();
QString LastError();

int64_t GetTrackId(const QString &AFN, bool ACreate);
// Fills T from the cache; ATag and ALength tell what it held.
void CacheGet(const QString &AFN, int64_t ATrackId, TPlaylistEntry &T, bool &ATag, bool &ALength);
void CacheSetTag(const QString &AFN, int64_t ATrackId, const TPlaylistEntry &T);
bool GetTrackParams(int64_t ATrackId, TPlaylistEntry &T);
// The parameters and cached tags of many tracks (TdmSQLite::GetTrackRecords).
bool GetTrackRecords(std::vector<TTrackRecord> &ARecords, bool ARuleFields = false);
bool SetTrackParams(int64_t ATrackId, const TPlaylistEntry &T);
bool DelTrackParams(const QString &AFN);

} // namespace vc::tagdb
