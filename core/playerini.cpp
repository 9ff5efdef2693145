/*
 * Builds the default settings, moves them to and from disk through the vc helpers, and words the
 * messages for a failed load or save. Read() must follow construction, since the constructor
 * leaves the file alone. The outcome stays in ReadSuccessful and ReadErrorText, from which
 * ReadErrorLogText() makes the log line.
 */
#include "core/playerini.h"

#include "core/datafolder.h"
#include "core/settingsfailures.h"
#include "core/sysutils.h"

#include <QRandomGenerator>

// The key getters and setters cast by number, so both enumerations must count alike: visSpectrum
// is 2 in each.
static_assert(int(TNPVisMode::visSpectrum) == int(TPlayerIni::TNPVisModeKey::visSpectrum));
static_assert(int(TNPVisSource::vsInput3) == int(TPlayerIni::TNPVisSourceKey::vsInput3));
static_assert(int(TEmailServiceType::esSMTP) == int(TPlayerIni::TEmailServiceTypeKey::esSMTP));

TPlayerIni::TPlayerIni(QObject *AOwner)
    : TPlayerSettings(AOwner), SongRequestRepeat(new TRepeatProtection(this)), HTTPReq(new THTTPRequests(this)),
      DSPList(new TDSPItemsC(this)), MicDSPList(new TDSPItemsC(this)), RemoteUsers(new TRemoteUsers(this))
{
    // A fresh installation gets its own number; once saved, the stored one wins.
    UID = int(QRandomGenerator::global()->bounded(100000));
    AddDefaultArtistSeparator(ArtistSeparator);
    SAPath = UsrDir() + QStringLiteral("Stream Archive/%y%m%d_%t");

    TDSPItemC *eq = DSPList->Add();
    eq->T = TDSPType::dspIntegrated;
    eq->IntDSPKind = TIntDSPKind::dspEqualizer;
    eq->DispName = QStringLiteral("Equalizer");
    TDSPItemC *comp = DSPList->Add();
    comp->T = TDSPType::dspIntegrated;
    comp->IntDSPKind = TIntDSPKind::dspCompressor;
    comp->DispName = QStringLiteral("Compressor");
}

TPlayerIni::~TPlayerIni() = default; // the owned objects are children

QString TPlayerIni::FileName()
{
    return UsrDir() + QStringLiteral("player.ini");
}

void TPlayerIni::SetTrackListSelectTimeout(int AValue)
{
    // Only negative values fall back to 750; it is no lower limit. So -1 becomes 750, 0 and 100
    // stay, and 40000 becomes 30000.
    if (AValue < 0)
        AValue = 750;
    else if (AValue > 30000)
        AValue = 30000;
    FTrackListSelectTimeout = AValue;
}

void TPlayerIni::Read()
{
    // Reset first, so that a second call carries nothing over from the first.
    ReadSuccessful = true;
    ReadErrorText.clear();
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(this, FileName());
    // Any other status counts as a good read.
    if (r.Status == vc::TSettingsLoadStatus::Failed) {
        ReadSuccessful = false;
        ReadErrorText = r.ErrorText;
    }
}

bool TPlayerIni::Save(bool ASilent)
{
    try {
        vc::SaveSettingsFile(this, FileName());
        return true;
    } catch (const Exception &e) {
        if (!ASilent)
            vc::ReportSettingsSaveError(QStringLiteral("Error saving file (player.ini): ") + vc::WithFullStop(e.Message()), e);
        return false;
    }
}

QString TPlayerIni::ReadErrorLogText() const
{
    // The flag starts out false, so call this after Read().
    if (ReadSuccessful)
        return QString();
    return QStringLiteral("Unable to load player settings: %1. Please restart Vellacast.").arg(ReadErrorText);
}

namespace {
// A save writes every value that differs from what a fresh object holds.
[[maybe_unused]] const bool kFreshSettings = vc::RegisterFreshSettings(&TPlayerIni::staticMetaObject, [] { return new TPlayerIni; });
} // namespace
