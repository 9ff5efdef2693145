#pragma once
// How a window hears a run on a worker thread: each report line and progress step is
// handed to the window's thread by a blocking queued call, so the worker goes on only
// once the window has taken it, and the engine holds no window. The window's thread must
// keep its event loop running while a run goes on (it never waits for the worker).
#include "generator/gen_loader.h"

#include <QObject>

// AHandler run on AReceiver's thread (at once when called there); nothing once the
// receiver is gone.
TGenerateReportEvent ReportOnThreadOf(QObject *AReceiver, TGenerateReportEvent AHandler);
TGenProgressEvent ProgressOnThreadOf(QObject *AReceiver, TGenProgressEvent AHandler);
