#pragma once
// The track record manager's way into the track database module (the per-track parameters
// and the tag cache), kept in a unit of its own so the manager does not depend on the
// module's header.
#include "core/playlistentry.h"

#include <QString>
#include <cstdint>

namespace vc::tagdb {

// Makes the module when there is none, points its error sink at "Log/database.log" in
// AUserDir (keeping the last error) and sets its switches.
void Setup(const QString &AUserDir, bool ASkipCacheValidation, bool ASQLiteIgnoreAccents);
void ConnectSQLite(const QString &ADBPath);
void ConnectMySQL(const QString &AHost, const QString &AUser, const QString &APass, const QString &ADatabase);
// Frees the module and the log.
void Done();
bool HaveDatabase();
QString LastError();

int64_t GetTrackId(const QString &AFN, bool ACreate);
// Fills T from the cache; ATag and ALength tell what it held.
void CacheGet(const QString &AFN, int64_t ATrackId, TPlaylistEntry &T, bool &ATag, bool &ALength);
void CacheSetTag(const QString &AFN, int64_t ATrackId, const TPlaylistEntry &T);
bool GetTrackParams(int64_t ATrackId, TPlaylistEntry &T);
bool SetTrackParams(int64_t ATrackId, const TPlaylistEntry &T);
bool DelTrackParams(const QString &AFN);

} // namespace vc::tagdb
