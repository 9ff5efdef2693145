// Fadecraft's window as a user meets it at its default size on a 1920x1080 screen, over a
// set of three generated tracks as the player hands it over; checked as drawn and saved as
// a picture.
#include "fadecraft/fc_exchange.h"
#include "fadecraft/fc_settings.h"
#include "platform/winapi/ipc_window.h"
#include "fadecraft/ui/frm_fadecraft.h"
#include "testsupport/privatesettings.h"
#include "testsupport/testutil.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vc::fadecraft;

QString Tone(const QString &AFile, double ASeconds, double AFreq)
{
    EXPECT_TRUE(vctest::writeToneWav(AFile, ASeconds, AFreq));
    return AFile;
}

TEST(FadecraftWindows, TheTransitionEditorOverThreeTracks)
{
    vctest::ensurePrivateSettings(QStringLiteral("Fadecraft"));
    QTemporaryDir dir;
    const QString a = Tone(dir.filePath(QStringLiteral("Artist One - First song.wav")), 20, 330);
    const QString b = Tone(dir.filePath(QStringLiteral("Artist Two - Second song.wav")), 15, 440);
    const QString c = Tone(dir.filePath(QStringLiteral("Station ID.wav")), 8, 550);
    // The playlist that hands the set over, as the player's window.
    AllowExchangeMessages();
    const HWND player = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; },
                                     QStringLiteral("TPlayerStandIn"));
    TFadecraftIni ini(dir.filePath(QStringLiteral("Fadecraft.ini")));
    TForm4 f({"-fn0=" + a, "-fn1=" + b, "-fn2=" + c, "-handle=" + QString::number(quint64(player)), "-mx0=5000",
              "-mx1=2000", "-ci0=0", "-ci1=500", "-ci2=0", "-co0=20000", "-co1=15000", "-co2=8000", "-lv0=-250"},
             &ini);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
    EXPECT_TRUE(vctest::windowInOrder(&f, QStringLiteral("Fadecraft")));
    f.close();
    DeallocateHWnd(player);
}

} // namespace
