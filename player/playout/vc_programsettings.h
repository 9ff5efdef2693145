#pragma once
// The settings a frame or dialog of the player's windows reads, handed to it in its
// constructor: the station gives the running program's, a test settings of its own.
class TPlayerIni;
class TProfileStd;
class TSystemIni;

namespace vc {

class IProgramSettings
{
public:
    virtual ~IProgramSettings() = default;
    // The profile the main window loaded; null before its first load.
    virtual TProfileStd *LoadedProfile() const = 0;
    virtual TPlayerIni &Player() const = 0;
    virtual TSystemIni &System() const = 0;

    // A number of the loaded profile; ADefault before its first load.
    template <class C> int ProfileInt(int C::*AField, int ADefault) const
    {
        const TProfileStd *p = LoadedProfile();
        return p ? p->*AField : ADefault;
    }
};

// Over settings the caller keeps for as long as this lives.
class TSettingsRefs final : public IProgramSettings
{
public:
    TSettingsRefs(TProfileStd *AProfile, TPlayerIni &APlayer, TSystemIni &ASystem)
        : FProfile(AProfile), FPlayer(APlayer), FSystem(ASystem)
    {
    }
    void SetProfile(TProfileStd *AProfile) { FProfile = AProfile; }
    TProfileStd *LoadedProfile() const override { return FProfile; }
    TPlayerIni &Player() const override { return FPlayer; }
    TSystemIni &System() const override { return FSystem; }

private:
    TProfileStd *FProfile;
    TPlayerIni &FPlayer;
    TSystemIni &FSystem;
};

// The running program's: the settings module's player and system settings (there from its
// start to its end) and the profile the main window registered.
class TModuleSettings final : public IProgramSettings
{
public:
    TProfileStd *LoadedProfile() const override;
    TPlayerIni &Player() const override;
    TSystemIni &System() const override;
};

} // namespace vc
