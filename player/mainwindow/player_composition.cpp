#include "player/mainwindow/player_composition.h"

#include "audio/audio_main.h"
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "controls/tagslist.h"
#include "data/tags_vctags.h"
#include "playback/container_engine.h"
#include "playback/playback.h"
#include "playback/teaser_upcoming.h"
#include "player/panels/video_window.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/vc_tracklist.h"
#include "ui/sysutils_widgets.h"

namespace vc {

void ComposePlayerLayers(const TPlayerLayers &ALayers)
{
    // Message boxes, folder pickers and the screen the windows are on.
    InstallWidgetPresenters();
    RegisterContainerEngine();
    RegisterTeaserUpcomingProvider();
    TTagsList::SetTagListLoader([](const QString &AFileName) {
        QList<TTagDef> defs;
        for (const TVcTrackTag &t : TVcTags::LoadVcTrackTags(AFileName))
            defs.append({t.Name, t.Color});
        return defs;
    });
    TPlaybackEngineLineIn::SetInputManager(ALayers.Audio);
    // The video window is made when the first video asks for it.
    TVideoWindowFrm::RegisterAsVideoOutput();
    // The track-list dialogs reach the common track lists; the scheduler fills its own hook.
    TTrackListServices services = TrackListServices();
    services.GetPositionInList = [](const QString &S) { return CommonTrackList().GetPositionInList(S); };
    services.SetPositionInList = [](const QString &S, int32_t APos) {
        return CommonTrackList().SetPositionInList(S, APos);
    };
    SetTrackListServices(services);
    if (ALayers.MainPlayback)
        ComposePlayback(*ALayers.MainPlayback);
}

void ComposePlayback(TPlayback &APlayback)
{
    APlayback.SetOnGetStreamType([](const QString &AFN, TPlaybackEngineClass &AClass) {
        SelectPlaybackEngine(AFN, AClass);
    });
}

} // namespace vc
