#include "audio/engine_select.h"

#include "audio/engine_beep.h"
#include "audio/engine_cuesheet.h"
#include "audio/engine_linein.h"
#include "audio/engine_teaser.h"
#include "audio/engine_tts.h"
#include "core/entrykinds.h"

#include <QFileInfo>

bool SelectPlaybackEngine(const QString &AFN, TPlaybackEngineClass &AType)
{
    // The container engine (it runs a whole inner playback) and the video engine join
    // here when they are built; until then those entries keep the stream manager's class.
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
        return false;
    else if (IsBeepEntry(AFN))
        t = &TPlaybackEngineBeep::Class;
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
    return QFileInfo::exists(GetCueSheetFileName(AFN));
}
