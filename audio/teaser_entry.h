#pragma once
// The "TEASER=" entry text and its record: written by the teaser dialogs, read by the
// teaser builder and the teaser engine.
//   "TEASER=" S|T|E|TrackSrcType|TrackAhead|TrackSrc|Cnt|R/S|AutoHook|R/S|<0/1><tags>
#include "core/playlistentry.h"

#include <QString>

namespace vc {

// Reads an entry (prefix "teaser=" in any case). False for an invalid entry: fewer than
// nine fields, a count, track-ahead or hook field that is not an integer, or a tag list
// that is not valid URL encoding. ATeaser is left alone then.
bool ParseTeaserEntry(const QString &S, TTeaser &ATeaser);
// The entry text of a record (Upcoming is not part of it).
QString MakeTeaserEntry(const TTeaser &ATeaser);
// The URL form encoding of teaser tag lists: letters, digits and !$'()*-.@_ stay, a
// blank becomes "+", every other character "%XX" per UTF-8 byte.
QString TeaserURLEncode(const QString &S);
// False for a "%" not followed by two hexadecimal digits.
bool TeaserURLDecode(const QString &S, QString &AResult);

} // namespace vc

// StrTeaser + " upcoming 4/10T shuffle AutoHook 5s" and the like; item titles and reports.
QString GetTeaserTitle(const TTeaser &ATeaser, const QString &AStrTeaser = QStringLiteral("(Teaser)"));
