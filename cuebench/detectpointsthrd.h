#pragma once
// The scan for Start, End and Mix of a track whose record lacks one of them: the shared
// track scanner on a worker thread with its own decoding stream. The result goes to the
// main thread; the window applies it only while it still shows the scanned track.
#include "audio/scanner_trackscan.h"
#include "core/suthread.h"
#include "platform/winapi/thread.h"

#include <QObject>
#include <QString>
#include <functional>

class TDetectPointsThrd : public TSuThread
{
public:
    // Called on the main thread with the scan's result, unless the thread was told to stop.
    using TResultEvent = std::function<void(const TTrackScanData &AData)>;

    // Made suspended; reads the track's saved level here, on the caller's thread.
    TDetectPointsThrd(const QString &AFN, QObject *AReceiver, TResultEvent AOnResult);
    ~TDetectPointsThrd() override;

    double MixThreshold = 0;
    QString FN;
    double Level = 0;

protected:
    void Execute() override;

private:
    QObject *FReceiver;
    TResultEvent FOnResult;
};
