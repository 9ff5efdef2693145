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
    EXPECT_TRUE(vctest::windowInOrder(&f, QStringLiteral("Voxtaker")));
}

} // namespace
