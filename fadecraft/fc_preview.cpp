#include "fadecraft/fc_preview.h"

#include "audio/engine_bass.h"
#include "audio/engine_select.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"

namespace vc::fadecraft {

// What the preview's playlist code reads: a short preload, and the two-type profile.
class TPreview::TSettings : public IPlaybackSettings
{
public:
    explicit TSettings(const TFileTypesArray *ATypes) : FTypes(ATypes) {}
    const TFileTypesArray *FileTypes() const override { return FTypes; }
    bool Preload() const override { return true; }
    int PreloadTime() const override { return 1000; }
    bool MainFormCreated() const override { return true; }

private:
    const TFileTypesArray *FTypes;
};

TPreview::TPreview(uint32_t AMixer, TGetCurrentTime AClock) : FMixer(AMixer)
{
    FProfile = std::make_unique<TProfileStd>();
    // The default profile with only its first two types: the reserve and the general one.
    TFileTypesArray *types = FProfile->GetFileTypes();
    while (types->Count() > 2)
        types->Delete(types->Count() - 1);
    FSettings = std::make_unique<TSettings>(types);
    // The program has no player's settings of its own; a test's stay in force.
    if (!GetPlaybackSettings())
        SetPlaybackSettings(FSettings.get());
    if (!AClock)
        AClock = [] { return NowInTimeZone(); };
    FPlayback = std::make_unique<TPlayback>(AMixer, nullptr, std::move(AClock));
    FPlayback->Name = QStringLiteral("Preview");
    FPlayback->SetPlayerSettings(PlayerIni());
    FPlayback->SetProfileSettings(FProfile.get());
    FPlayback->SetFileTypes(types);
    FPlayback->SetOnGetStreamType([](const QString &AFile, TPlaybackEngineClass &AClass) {
        return SelectPlaybackEngine(AFile, AClass);
    });
    // Hearing a transition is not airing it.
    FPlayback->PlaycountUpdate = false;
    FPlayback->MarkAsPlayed = false;
    FPlaylist = std::make_unique<TPlaylist>();
    FPlaylist->SetPlayback(FPlayback.get());
    FPlaylist->OnPlaylistChange.connect([] {});
    FPlayback->SetCurrentPlaylist(FPlaylist.get());
}

TPreview::~TPreview()
{
    if (FPlayback)
        FPlayback->Stop(0);
    FPlaylist->SetPlayback(nullptr);
    FPlayback.reset();
    FPlaylist.reset();
    if (GetPlaybackSettings() == FSettings.get())
        SetPlaybackSettings(nullptr);
}

const TFileTypesArray *TPreview::FileTypes() const
{
    return FProfile->GetFileTypes();
}

void TPreview::Fill(const QStringList &AFiles)
{
    FPlayback->Stop(0);
    FPlaylist->SetCurrentTrack(nullptr);
    FPlaylist->ClearPlaylist(TPlaylistClearFlag::cfAll);
    TPlaylistAddParams params;
    params.Init();
    for (const QString &f : AFiles)
        FPlaylist->AddTrack(f, params);
    FPlaylist->SetInfoLoadStateNeedUpdate(true);
    FPlaylist->LoadTrackInfo();
}

void TPreview::Play(const std::array<int64_t, kMaxTracks> &ACursorMs, const TTracks &ATracks, int ACount)
{
    FPlayback->Stop(0);
    FPlaylist->SetCurrentTrack(nullptr);
    const int n = std::min(ACount, FPlaylist->Count());
    int current = -1;
    // Tracks after the current one that playout would be playing at the cursor already.
    std::array<bool, kMaxTracks> underWay{};
    for (int i = 0; i < n; ++i) {
        TPlaylistItem *item = FPlaylist->GetPlaylistItem(i);
        const TPlaylistEntry &st = ATracks[size_t(i)].ST;
        const int64_t a = ACursorMs[size_t(i)];
        // The edited end counts; a track whose information has not come yet has no
        // other, and must still play.
        const int64_t end = st.CueOut >= 0 ? st.CueOut : item->GetTrackEndPos();
        // The first track plays from the cursor wherever it lies in it; a later one only
        // once the cursor has passed its cue-in: before that playout has not started it.
        const int64_t from = i == 0 ? 0 : std::max<int64_t>(st.CueIn, 0);
        const bool inside = a >= from && (a < end || end < 0);
        if (current < 0 && inside)
            current = i;
        else if (current >= 0 && inside)
            underWay[size_t(i)] = true;
        item->CueIn = inside && a >= 1 ? int32_t(a) : st.CueIn;
        // A cursor inside the fade-in joins it at the level playout has there.
        item->FadeInFrom = item->CueIn != st.CueIn && st.CueIn >= 0 && st.FadeIn >= 0 && a > st.CueIn ? st.CueIn : -1;
        item->CueOut = st.CueOut;
        item->Level = st.Level;
        // The mix points stay as playout has them, so fades tied to them fall where they
        // fall on air; tracks under way are started below instead.
        item->Mix = st.MixPoint;
        item->FadeIn = st.FadeIn;
        item->FadeOut = st.FadeOut;
    }
    if (current < 0)
        return; // the cursor lies beyond every track
    FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(current));
    FPlayback->Play(0, true);
    // A track the cursor already lies in starts with the current one, before the output
    // takes a sample, at the cursor's place in it: its predecessor's mix point is behind.
    for (int k = current + 1; k < n && underWay[size_t(k)]; ++k) {
        auto *main = dynamic_cast<TPlaybackEngineBass *>(FPlayback->MainStream());
        if (!main || main->PlaybackState() != TPlaybackState::psPlay)
            break;
        main->ProcessMixSync();
        if (FPlaylist->CurrentTrack() != FPlaylist->GetPlaylistItem(k))
            break;
    }
    for (const auto &e : FPlayback->StreamManager()->List())
        e->ProcessTimeMarks();
}

void TPreview::Stop()
{
    FPlayback->Stop(0);
}

bool TPreview::Playing() const
{
    return FPlayback->PlaybackState() == TPlaybackState::psPlay;
}

void TPreview::SetVolume(int AVolume)
{
    FPlayback->SetStreamVolume(AVolume);
}

void TPreview::ApplyPoints(int AIndex, const TPlaylistEntry &AST)
{
    if (AIndex < 0 || AIndex >= FPlaylist->Count())
        return;
    TPlaylistItem *item = FPlaylist->GetPlaylistItem(AIndex);
    item->CueIn = AST.CueIn;
    item->FadeIn = AST.FadeIn;
    item->FadeOut = AST.FadeOut;
    item->CueOut = AST.CueOut;
    if (FPlaylist->CurrentTrack() == item)
        FPlayback->UpdateCurrentTrackMixFade(true);
}

void TPreview::ApplyLevel(int AIndex, double ADb)
{
    if (AIndex < 0 || AIndex >= FPlaylist->Count())
        return;
    if (FPlaylist->CurrentTrack() != FPlaylist->GetPlaylistItem(AIndex))
        return;
    if (TPlaybackEngine *main = FPlayback->MainStream())
        main->Preamp()->SetByIndex(TPreampValues::piSegueLevel, ADb);
}

} // namespace vc::fadecraft
