/*
 * Builds a style's set of fonts and moves the whole object to and from its file through the
 * settings store. Reading loads the values first and then rescales the stored font heights from
 * SavedDPI to the monitor's resolution; saving stamps the current resolution before writing. Load
 * and save both pass MessageSink on, so the caller can take over the messages.
 */
#include "core/interfacestyle.h"

#include "core/formatting.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

void ScaleStoredFonts(const QList<TFont *> &AFonts, int ASavedDPI, int ACurrentDPI)
{
    // Without two usable, different resolutions the heights stay as they are. Otherwise a height
    // of -16 made at 96 becomes -24 at 144; the sign is kept.
    if (ASavedDPI <= 0 || ACurrentDPI <= 0 || ASavedDPI == ACurrentDPI)
        return;
    for (TFont *f : AFonts)
        if (f)
            f->Height = MulDiv(f->Height, ACurrentDPI, ASavedDPI);
}

void AssignLargerBold(TFont *ADest, const TFont *ASource)
{
    ADest->Assign(*ASource);
    // Goes through whole points: a height of -11 is 8 points after rounding, 9 after the step, and
    // so -12. The result is negative whatever the sign of the source.
    const int points = MulDiv(std::abs(ASource->Height), 72, 96) + 1;
    ADest->Height = -MulDiv(points, 96, 72);
    ADest->Style |= TFont::fsBold;
}

} // namespace vc

TVcStyle::TVcStyle(const QString &AUserDir, QObject *AOwner) : QObject(AOwner), FUserDir(AUserDir)
{
    MainFont = new TFont(this);
    PlayingFont = new TFont(this);
    PlayedFont = new TFont(this);
    WindowFont = new TFont(this);
    AuxFont = new TFont(this);
    CountersFont = new TFont(this);
    CartWallFont = new TFont(this);
    PrevTrackFont = new TFont(this);
    CurTrackFont = new TFont(this);
    NextTrackFont = new TFont(this);
    // These come first because the fonts below are copied from MainFont and WindowFont.
    for (TFont *f : {MainFont, AuxFont, CountersFont, WindowFont})
        f->Color = clBlack;
    PlayingFont->Assign(*MainFont);
    PlayingFont->Style |= TFont::fsBold;
    PlayingFont->Color = clNone;
    PlayedFont->Assign(*MainFont);
    PlayedFont->Color = clNone;
    CartWallFont->Assign(*WindowFont);
    for (TFont *f : {PrevTrackFont, CurTrackFont, NextTrackFont})
        vc::AssignLargerBold(f, WindowFont);
}

QString TVcStyle::GetFN(const QString &UsrDir, const QString &Style)
{
    // Plain concatenation, so UsrDir must end with a slash: "Data/" and "Night" give
    // "Data/Style/Night.vcstyle".
    return UsrDir + QStringLiteral("Style/") + Style + QStringLiteral(".vcstyle");
}

bool TVcStyle::Read(const QString &Style)
{
    const QString fn = GetFN(FUserDir, Style);
    vc::TSettingsLoadOptions options;
    options.Sink = MessageSink;
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(this, fn, options);
    // A style recovered from its backup counts as read. Any other outcome returns before the
    // rescaling.
    if (r.Status != vc::TSettingsLoadStatus::Loaded && r.Status != vc::TSettingsLoadStatus::RestoredFromBackup)
        return false;
    const int current = GetMonitorDPI();
    vc::ScaleStoredFonts({MainFont, CountersFont, WindowFont, AuxFont, PlayingFont, PlayedFont, CartWallFont},
                         SavedDPI, current);
    // The heights now belong to this resolution; keeping the old number would make a later rescale
    // apply the factor twice.
    SavedDPI = current;
    return true;
}

bool TVcStyle::Save(const QString &Style)
{
    const QString fn = GetFN(FUserDir, Style);
    SavedDPI = GetMonitorDPI();
    try {
        QDir().mkpath(QFileInfo(fn).absolutePath());
        vc::SaveSettingsFile(this, fn, true, MessageSink);
        return true;
    } catch (const Exception &e) {
        const QString text = QStringLiteral("Error saving style file: %1").arg(e.Message());
        if (MessageSink)
            MessageSink(text, QStringLiteral("Error"), MB_ICONERROR);
        else
            MyMessageBox(text, QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
}

void TVcStyle::Delete(const QString &Style)
{
    const QString fn = GetFN(FUserDir, Style);
    QFile::remove(fn);
    // Read accepts a style restored from its backup, so the copy has to go as well.
    QFile::remove(fn + QStringLiteral(".bak"));
}

namespace {
// A save writes every value that differs from what a fresh object holds; the folder
// plays no part in the keys.
[[maybe_unused]] const bool kFreshSettings =
    vc::RegisterFreshSettings(&TVcStyle::staticMetaObject, [] { return new TVcStyle(QString()); });
} // namespace
