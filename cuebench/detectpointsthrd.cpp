#include "cuebench/detectpointsthrd.h"

#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "data/tags_manager.h"

#include <QMetaObject>

TDetectPointsThrd::TDetectPointsThrd(const QString &AFN, QObject *AReceiver, TResultEvent AOnResult)
    : TSuThread(true), FN(AFN), FReceiver(AReceiver), FOnResult(std::move(AOnResult))
{
    TPlaylistEntry rec = TPlaylistEntry::Empty();
    GetTrackInfo(FN, rec, rfAddInfoOnly, nullptr);
    Level = rec.Level;
}

TDetectPointsThrd::~TDetectPointsThrd()
{
    TerminateAndWait();
}

void TDetectPointsThrd::Execute()
{
    SetThreadName(QStringLiteral("DetectPoints"));
    // Every non-zero sample counts as sound for the mix search.
    MixThreshold = 0;
    const TPlayerIni *s = PlayerIni();
    TTrackScanner scanner(s ? s->Threshold : TTrackScanner::DefaultThresholdStart,
                          s ? s->ThresholdEnd : TTrackScanner::DefaultThresholdEnd, 0, MixThreshold, true, Level, 0);
    const TTrackScanData data = scanner.Scan(FN, TTrackScanType(stSilence) | stMix);
    if (Terminated())
        return;
    // The receiver outlives this thread (it ends it before it goes); a queued call to it
    // that arrives after it went is dropped by Qt.
    QMetaObject::invokeMethod(FReceiver, [cb = FOnResult, data] { cb(data); }, Qt::QueuedConnection);
}
