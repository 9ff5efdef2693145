// Voxtaker's window as a user meets it at its default size on a 1920x1080 screen; checked
// as drawn and saved as a picture.
#include "testsupport/privatesettings.h"
#include "testsupport/testutil.h"
#include "testsupport/windowcheck.h"
#include "voxtaker/ui/frm_voxtaker.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

using namespace vc::voxtaker;

TEST(VoxtakerWindows, TheRecorderWindow)
{
    vctest::ensurePrivateSettings(QStringLiteral("Voxtaker"));
    TForm6 f({});
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
    QApplication::processEvents();
    const QStringList faults = vctest::checkWindow(&f, QStringLiteral("Voxtaker"));
    EXPECT_FALSE(vctest::saveWindowShot(&f, QStringLiteral("Voxtaker")).isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
