#pragma once
// Small helpers shared by the playback's source files.
#include "core/audioexception.h"
#include "core/playlistentry.h"
#include "data/tags_manager.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

namespace vc::playback_detail {

inline bool IsCommandItemFN(const QString &AFN)
{
    return AFN.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive);
}

// Tags that cannot be read are no reason not to play: the item plays with what it has.
inline TTagEditResult SafeGetTrackInfo(const QString &AFN, TPlaylistEntry &AEntry, QByteArray *AArtwork = nullptr)
{
    try {
        if (!AArtwork)
            return GetTrackInfo(AFN, AEntry, rfAddInfo, nullptr);
        QBuffer buf(AArtwork);
        buf.open(QIODevice::WriteOnly);
        return GetTrackInfo(AFN, AEntry, rfAddInfo, &buf);
    } catch (const std::exception &) {
        return {};
    }
}

// One of the non-blank lines of a list of files (beds), chosen at random; empty when none.
QString PickRandomLine(const QString &ALines);

// The report of an item whose engine could not open or keep its source.
inline QString UnableToPlayText(int32_t ACode)
{
    return QStringLiteral("Unable to play! Error code %1 (%2).").arg(ACode).arg(GetAudioErrorText(ACode, false));
}

// A pointer as the debug log shows it.
inline QString Ptr(const void *P)
{
    return QString::number(quintptr(P), 16).toUpper();
}

} // namespace vc::playback_detail
