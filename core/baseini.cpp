#include "core/baseini.h"

#include "core/datafolder.h"
#include "core/settingsfailures.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"

TBaseIni::TBaseIni(QObject *AOwner, std::function<int()> AGetDPI)
    : QObject(AOwner), ListViewFont(new TFont(this)), ListColumns(new TMyColumns(this)), FGetDPI(std::move(AGetDPI))
{
    ListViewFont->Name = QStringLiteral("Segoe UI");
    ListViewFont->Height = -12;
    RescaleFont();
}

TBaseIni::~TBaseIni() = default; // the font and the columns are children

QString TBaseIni::FileName()
{
    return UsrDir() + QStringLiteral("base.ini");
}

void TBaseIni::RescaleFont()
{
    const int current = FGetDPI ? FGetDPI() : GetMonitorDPI();
    if (current <= 0)
        return;
    // A file without a usable resolution is taken as written at this one.
    if (SavedDPI > 0 && SavedDPI != current) {
        const int h = vc::MulDiv(ListViewFont->Height, current, SavedDPI);
        if (h != 0)
            ListViewFont->Height = h;
    }
    SavedDPI = current;
}

void TBaseIni::Read(bool ARaise)
{
    vc::TSettingsLoadOptions o;
    o.Raise = ARaise;
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(this, FileName(), o);
    if (r.Status == vc::TSettingsLoadStatus::Loaded || r.Status == vc::TSettingsLoadStatus::RestoredFromBackup)
        RescaleFont();
}

bool TBaseIni::Save()
{
    try {
        RescaleFont();
        vc::SaveSettingsFile(this, FileName());
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving file (base.ini): ") + vc::WithFullStop(e.Message()), e);
        return false;
    }
}

namespace {
// A save writes every value that differs from what a fresh object holds.
[[maybe_unused]] const bool kFreshSettings = vc::RegisterFreshSettings(&TBaseIni::staticMetaObject, [] { return new TBaseIni; });
} // namespace
