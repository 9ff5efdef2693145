/*
 * Gives stream outputs their ids, sorts them by their server text and works out their status under
 * one process-wide lock. UpdateEncoderStatus writes the Status word that StatusText later rewords
 * for display, so the shown state is as fresh as the last update. StatusText and the kind tests do
 * not lock by themselves.
 */
#include "core/broadcastsettings.h"

#include "core/schedule.h"

TBroadcastOutput::TBroadcastOutput(TCollection *ACollection)
    : TCollectionItem(ACollection), EncNotifyObj(std::make_unique<QObject>())
{
    Q.SetSize(60);
    // Without a collection there is nothing to compare with, and EncoderID stays empty.
    if (!ACollection)
        return;
    // Already in the collection: draw until no other output there has the same id.
    for (;;) {
        const QString id = RandomIdString(4);
        bool taken = false;
        for (int i = 0; i < ACollection->Count() && !taken; ++i) {
            auto *o = qobject_cast<TBroadcastOutput *>(ACollection->GetItem(i));
            taken = o && o != this && o->EncoderID == id;
        }
        if (!taken) {
            EncoderID = id;
            break;
        }
    }
}

TBroadcastOutput::~TBroadcastOutput() = default;

bool TBroadcastOutput::IsWMA() const
{
    // A case-sensitive prefix test, unlike the bracketed names below, which must match whole but
    // in any case.
    return sServer.left(3) == QLatin1String("WMA");
}

bool TBroadcastOutput::IsHLS() const
{
    return sServer.toLower() == QLatin1String("[hls]");
}

bool TBroadcastOutput::IsRTMP() const
{
    return sServer.toLower() == QLatin1String("[rtmp]");
}

bool TBroadcastOutput::IsStatsOnly() const
{
    return sServer.trimmed().isEmpty();
}

QString TBroadcastOutput::StatusText() const
{
    // "idle" with a refusal reads "connecting, titles not sent"; "off" never gets the suffix.
    const QString state = Status == QLatin1String("idle") ? QStringLiteral("connecting") : Status;
    return TitlesRefused.isEmpty() || Status == QLatin1String("off") ? state
                                                                     : state + QStringLiteral(", titles not sent");
}

void TCustomEncoder::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TCustomEncoder *>(ADest);
    // A null ADest also ends here, because the cast then gives null.
    if (!d)
        throw Exception(QStringLiteral("Invalid class typecast"));
    d->Name = Name;
    d->CommandLine = CommandLine;
    d->ContentType = ContentType;
}

TBroadcastSettings::TBroadcastSettings(QObject *AOwner)
    : QObject(AOwner), BOutputs(new TBroadcastOutputs(this)), CustomEncoders(new TCustomEncoders(this))
{
}

TBroadcastSettings::~TBroadcastSettings() = default; // the collections are children

std::recursive_mutex &TBroadcastSettings::CS()
{
    // Built on the first call, so the lock is ready even for code that runs during static
    // initialisation.
    static std::recursive_mutex cs;
    return cs;
}

void TBroadcastSettings::EnterCS()
{
    CS().lock();
}

void TBroadcastSettings::LeaveCS()
{
    CS().unlock();
}

void TBroadcastSettings::UpdateEncoderStatus()
{
    std::lock_guard<std::recursive_mutex> lock(CS());
    for (int i = 0; i < BOutputs->Count(); ++i) {
        TBroadcastOutput *o = BOutputs->GetItem(i);
        // Tested first: a switched-off output reads "off" even while its ReaderThrd is still set.
        // A statistics-only output needs no ReaderThrd to be "active".
        if (!o->bEnabled || !bEnableBroadcast)
            o->Status = QStringLiteral("off");
        else if (o->ReaderThrd || o->IsStatsOnly())
            o->Status = QStringLiteral("active");
        else
            o->Status = QStringLiteral("idle");
    }
}
