/*
 * Turns the command line into a plain struct and holds the station profile that the report works
 * with. Constructing TReportProfile registers its profile and a link to that profile's file types
 * globally, unless others are registered already. The destructor withdraws a registration only
 * while it is still its own, so somebody else's stays in place.
 */
#include "logvista/lv_program.h"

#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playbacksettings.h"

#include <QFileInfo>

namespace vc::lv {

TLogvistaArgs ParseLogvistaArgs(const QStringList &AArguments)
{
    TLogvistaArgs a;
    for (const QString &s : AArguments) {
        if (s.startsWith(QLatin1String("-profile="))) {
            // "-profile=" and the three prefixes below are nine characters long, so mid(9) is the
            // value behind the equals sign.
            a.ProfileFile = s.mid(9);
        } else if (s.startsWith(QLatin1String("--handle="))) {
            bool ok = false;
            a.Handle = s.mid(9).toLongLong(&ok);
            if (!ok)
                a.Handle = 0;
        } else if (s.startsWith(QLatin1String("--silent=")) || s.startsWith(QLatin1String("--create="))) {
            a.Silent = true;
            a.SilentSeparator = s.startsWith(QLatin1String("--silent=")) ? u',' : u'|';
            a.SilentParams = s.mid(9);
        }
    }
    return a;
}

class TReportProfile::TSettingsLink : public IPlaybackSettings
{
public:
    explicit TSettingsLink(const TProfileStd *AProfile) : FProfile(AProfile) {}
    const TFileTypesArray *FileTypes() const override { return FProfile->FileTypes; }

private:
    const TProfileStd *FProfile;
};

TReportProfile::TReportProfile() : FProfile(std::make_unique<TProfileStd>())
{
    FLink = std::make_unique<TSettingsLink>(FProfile.get());
    if (!GetPlaybackSettings())
        SetPlaybackSettings(FLink.get());
    if (!::Profile())
        SetProfile(FProfile.get());
}

TReportProfile::~TReportProfile()
{
    if (GetPlaybackSettings() == FLink.get())
        SetPlaybackSettings(nullptr);
    if (::Profile() == FProfile.get())
        SetProfile(nullptr);
}

void TReportProfile::Read(const QString &AFileName)
{
    // An empty or missing name leaves the profile as it was constructed.
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        return;
    FProfile->MessageSink = [](const QString &, const QString &, int) {};
    FProfile->Read(AFileName);
}

} // namespace vc::lv
