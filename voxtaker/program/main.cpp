// Voxtaker: the station's voice-track recorder; its argument is the window that receives
// the recording.
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "core/tracklisthandover.h"
#include "ui/companionstart.h"
#include "voxtaker/ui/frm_voxtaker.h"

int main(int argc, char **argv)
{
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Voxtaker");
    s.CrashReport = QStringLiteral("bugreport_vt_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.MakeWindow = [](const QStringList &AArgs, int &) -> QWidget * {
        LoadLanguageStrings();
        // The take goes to the window of another program: the player or the track editor.
        vc::AllowTrackListMessages();
        return new vc::voxtaker::TForm6(AArgs);
    };
    s.ExitCode = [](QWidget *, int) { return 0; };
    return vc::RunCompanion(argc, argv, s);
}
