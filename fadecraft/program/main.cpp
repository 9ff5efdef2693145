// Fadecraft: the station's transition editor, on the set the player's playlist names.
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "fadecraft/fc_settings.h"
#include "fadecraft/ui/frm_fadecraft.h"
#include "ui/companionstart.h"

#include <memory>

int main(int argc, char **argv)
{
    std::unique_ptr<TFadecraftIni> ini;
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Fadecraft");
    s.CrashReport = QStringLiteral("bugreport_fc_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = StartSettingsWithTrackDatabase;
    s.MakeWindow = [&ini](const QStringList &AArgs, int &) -> QWidget * {
        LoadLanguageStrings();
        ini = std::make_unique<TFadecraftIni>();
        ini->Read();
        auto *form = new vc::fadecraft::TForm4(AArgs, ini.get());
        InitTagLibrary(0, true);
        return form;
    };
    // The window's own: a set that cannot be opened ends it with 1.
    s.ExitCode = [](QWidget *AWindow, int) {
        const auto *form = qobject_cast<vc::fadecraft::TForm4 *>(AWindow);
        return form ? form->ExitCode() : 0;
    };
    s.Leave = [&ini] {
        ini->Save();
        DoneAdditionalInfoStorage();
        ini.reset();
    };
    return vc::RunCompanion(argc, argv, s);
}
