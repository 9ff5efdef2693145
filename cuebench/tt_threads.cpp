/*
 * Runs each measurement on its own worker thread and hands the outcome to the receiver's thread.
 * Execute measures, lets the measuring code poll Terminated through the function it passes, and
 * ends in Deliver, which queues the callback unless the thread was told to stop.
 */
#include "cuebench/tt_threads.h"

#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/winapi/thread.h"
#include "player/reports/vc_loudness.h"

#include <QCoreApplication>
#include <QMetaObject>

TMeasureThrd::TMeasureThrd(const QString &AFN, QObject *AReceiver, TReadyCallback ACallback)
    : TSuThread(true), FFN(AFN), FReceiver(AReceiver), FCallback(std::move(ACallback))
{
}

TMeasureThrd::~TMeasureThrd()
{
    TerminateAndWait();
}

void TMeasureThrd::Deliver(double AB1, int AError)
{
    if (Terminated() || QCoreApplication::closingDown())
        return;
    // The receiver ends this thread before it goes; a call queued to it after it went is
    // dropped by Qt.
    QMetaObject::invokeMethod(FReceiver, [cb = FCallback, AB1, AError] { cb(AB1, AError); }, Qt::QueuedConnection);
}

TGetBPMThrd::TGetBPMThrd(const QString &FN, QObject *AReceiver, TReadyCallback Callback)
    : TMeasureThrd(FN, AReceiver, std::move(Callback))
{
}

void TGetBPMThrd::Execute()
{
    SetThreadName(QStringLiteral("GetBPM"));
    int tempo = 0;
    // No tempo is a result, not an error: it is delivered as -1 with error 0.
    B1 = vc::DetectBPM(FFN, tempo, [this] { return Terminated(); }) ? tempo : -1;
    Deliver(B1, 0);
}

TGetLoudnessThrd::TGetLoudnessThrd(const QString &FN, double Target, QObject *AReceiver, TReadyCallback Callback)
    : TMeasureThrd(FN, AReceiver, std::move(Callback)), FTarget(Target)
{
}

void TGetLoudnessThrd::Execute()
{
    SetThreadName(QStringLiteral("GetLoudness"));
    const TSystemIni *sys = SystemIni();
    vc::SetPreventClipping(sys && sys->NormalizePreventClipping);
    double gain = 0;
    // The sign is turned, so a gain of 3 is delivered as -3. On failure B1 stays 0 and Error
    // becomes 1.
    if (vc::CalcNormalizeGain(FFN, FTarget, sys ? sys->NormalizeType & 0xFF : 0, gain, [this] { return Terminated(); }))
        B1 = -gain;
    else
        Error = 1;
    Deliver(B1, Error);
}
