#include "audio/engine_select.h"

#include "audio/engine_beep.h"
#include "audio/engine_cuesheet.h"
#include "audio/engine_linein.h"
#include "audio/engine_teaser.h"
#include "audio/engine_tts.h"
#include "audio/funcs_bass.h"
#include "audio/video_engine.h"
#include "core/entrykinds.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"

#include <QFileInfo>

#include <atomic>

namespace {
std::atomic<TPlaybackEngineClass> ContainerClass{nullptr};
} // namespace

void RegisterContainerEngineClass(TPlaybackEngineClass AClass)
{
    ContainerClass.store(AClass);
}

bool HasContainerEngineClass() { return ContainerClass.load() != nullptr; }

bool SelectPlaybackEngine(const QString &AFN, TPlaybackEngineClass &AType)
{
    TPlaybackEngineClass t = nullptr;
    if (IsTeaserEntry(AFN))
        t = &TPlaybackEngineTeaser::Class;
    else if (IsTTSEntry(AFN))
        t = &TPlaybackEngineTTS_SpeechAPI::Class;
    else if (IsLineInEntry(AFN) || IsMicEntry(AFN))
        t = &TPlaybackEngineLineIn::Class;
    else if (IsSayTimeEntry(AFN))
        t = &TPlaybackEngineTimeAnn::Class;
    else if (IsContainerEntry(AFN))
        t = ContainerClass.load();
    else if (IsBeepEntry(AFN))
        t = &TPlaybackEngineBeep::Class;
    else if (IsVideoFile(AFN) && (!SystemIni() || SystemIni()->EnableVideo)) {
        // Without libVLC a video plays its sound through the class already chosen.
        if (!IsLibVLCAvailable())
            return true;
        t = &TPlaybackEngineVideoVLC::Class;
    }
    else if (HasCueSheet(AFN))
        t = &TPlaybackEngineCue::Class;
    if (!t)
        return false;
    AType = t;
    return true;
}

QString GetCueSheetFileName(const QString &AFN)
{
    const QFileInfo fi(AFN);
    const QString suffix = fi.suffix();
    if (suffix.isEmpty() || fi.fileName() == QLatin1Char('.') + suffix)
        return AFN + QStringLiteral(".cue");
    return AFN.left(AFN.size() - suffix.size()) + QStringLiteral("cue");
}

bool HasCueSheet(const QString &AFN)
{
    // Only a regular file: a FIFO or folder of that name is no cue sheet.
    return QFileInfo(GetCueSheetFileName(AFN)).isFile();
}
