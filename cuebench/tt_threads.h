#pragma once
// The editor's two measurements of the open file, each on a worker thread with its own
// decoding stream: the gain that brings it to a target loudness, and its tempo. The
// result reaches the main thread through a queued call to the receiver, never after the
// thread was told to stop or while the application ends.
#include "core/suthread.h"

#include <QObject>
#include <QString>
#include <functional>

// Res: the result; Error: 1 when the measurement failed.
using TReadyCallback = std::function<void(double Res, int Error)>;

class TMeasureThrd : public TSuThread
{
public:
    ~TMeasureThrd() override;

protected:
    TMeasureThrd(const QString &AFN, QObject *AReceiver, TReadyCallback ACallback);
    // Hands (B1, Error) to the main thread unless told to stop.
    void Deliver(double AB1, int AError);
    QString FFN;

private:
    QObject *FReceiver;
    TReadyCallback FCallback;
};

class TGetBPMThrd : public TMeasureThrd
{
public:
    // Made suspended.
    TGetBPMThrd(const QString &FN, QObject *AReceiver, TReadyCallback Callback);
    double B1 = 0; // the rounded tempo, -1 when none was found

protected:
    void Execute() override;
};

class TGetLoudnessThrd : public TMeasureThrd
{
public:
    // Made suspended.
    TGetLoudnessThrd(const QString &FN, double Target, QObject *AReceiver, TReadyCallback Callback);
    double B1 = 0;  // minus the gain
    int Error = 0;  // 1 when the measurement failed
    double FTarget;

protected:
    void Execute() override;
};
