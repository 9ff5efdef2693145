// "Record voice-track..." of the Playlist menu. Member of TForm1; main thread only.
#include "audio/audio_main.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_companions.h"
#include "player/playout/dm_player.h"

void TForm1::Recordvoicetrack1Click()
{
    // An input on an ALSA hardware device is held by one program at a time: the
    // recorder can only open the microphone once the player has let it go (it is not
    // opened again here).
    const TSystemIni *sys = SystemIni();
    if (sys && sys->Inputs->Count() > 0 && sys->Inputs->Items(0)->Method == vc::DeviceMethodWasapi && ::Audio)
        ::Audio->FreeMic(0);
    vc::StartCompanion(vc::TCompanion::cpVoxtaker, *this);
}
