// Cuebench: the station's track editor, on one track at a time.
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "cuebench/cb_composition.h"
#include "cuebench/cb_preview.h"
#include "cuebench/tt_settings.h"
#include "cuebench/ttmain.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "ui/companionstart.h"
#include "ui/dmcommon.h"

#include <QApplication>

// Fills a TCompanionStart with callbacks and hands it to RunCompanion, whose result becomes the
// exit status. MakeWindow creates the language strings and the settings before it composes the
// editor and builds TForm2 from the parsed arguments; the tag library and the common data module
// follow the form. Leave lets go of the preview audio first, while the settings still exist.
int main(int argc, char **argv)
{
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Cuebench");
    s.CrashReport = QStringLiteral("bugreport_cb_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = StartSettingsWithTrackDatabase;
    // The form goes back as a raw pointer, and no callback here deletes it.
    s.MakeWindow = [](const QStringList &AArgs, int &) -> QWidget * {
        LoadLanguageStrings();
        CreateCuebenchIni();
        vc::cuebench::ComposeCuebench();
        auto *form = new TForm2(vc::cuebench::ParseCommandLine(AArgs));
        InitTagLibrary(0, true);
        CreateCommonDataModule(qApp);
        return form;
    };
    // 1 once a save went through: the caller reads the track again.
    s.ExitCode = [](QWidget *, int) { return vc::cuebench::ExitCode(); };
    s.Leave = [] {
        vc::cuebench::FreePreviewAudio();
        FreeCuebenchIni();
        vc::cuebench::LeaveCuebench();
        DoneAdditionalInfoStorage();
    };
    return vc::RunCompanion(argc, argv, s);
}
