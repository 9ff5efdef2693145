#pragma once
// Uploads in the body of a POST: the advertisement scheduler's binary upload (credentials,
// type, archive) and the web forms "writeartwork" and "remotevt". A body is read piece by
// piece and spooled to temporary files, never held whole in memory.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <functional>

namespace vc {

class TRemoteControl;
struct TRemoteAnswer;

// Takes one piece of the body; false stops the reading.
using TBodyReceiver = std::function<bool(const char *AData, size_t ALength)>;
// Feeds the whole body to the receiver; false when it could not be read to its end.
using TBodyReader = std::function<bool(const TBodyReceiver &AReceive)>;

// Every POST request. AContentType as the request sent it. Runs on the connection thread.
void ProcessPostRequest(TRemoteControl &ARemote, const QByteArray &AContentType, const TBodyReader &ARead,
                        TRemoteAnswer &AAnswer);

// The largest body a POST may have: the binary upload's header and its largest archive.
constexpr qint64 cMaxUploadBody = (qint64(1) << 30) + 2 * 65536 + 16;

// The largest voice track, decoded.
constexpr qint64 cMaxVoiceTrackSize = 67108864;

// A voice track's name as stored (after "rvt_"): lower-cased, then only blank, "-", ".",
// "0"-"9", "_" and "a"-"z" kept; so no folder can be named.
QString SanitizeVoiceTrackName(const QString &AName);

} // namespace vc
