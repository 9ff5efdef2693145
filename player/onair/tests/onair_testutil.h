#pragma once
// Helpers of the main window's on-air tests: generated tone tracks and one pass of the
// audio library's syncs and the event loop.
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace onairtest {

constexpr int FileRate = 8000;

// A 440 Hz tone file of AMs milliseconds at 0.3 in ADir; empty when it cannot be written.
inline QString ToneTrack(const QTemporaryDir &ADir, const QString &AName, int AMs)
{
    std::vector<float> s(size_t(int64_t(AMs) * FileRate / 1000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i) / FileRate));
    const QString f = ADir.filePath(AName + QStringLiteral(".wav"));
    return vctest::writeFloatWav(f, s, 1, FileRate) ? f : QString();
}

inline void Pump()
{
    vc::audiolib::DeliverSyncs();
    QCoreApplication::processEvents();
}

} // namespace onairtest
