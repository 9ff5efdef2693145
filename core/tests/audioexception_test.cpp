/*
 * Checks how audio error codes become readable text and how the exception carries a code together
 * with its message. A table of codes drives the text lookup, with and without the code appended in
 * brackets. The other tests build the exception from a code alone or from a message whose %d takes
 * the code, then read back message and code. The last one throws it and catches it through its
 * base class.
 */
#include "core/audioexception.h"

#include <gtest/gtest.h>

// Readable failure output for texts (internal linkage: other test files may print their own way).
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct TextCase
{
    int32_t code;
    bool append;
    const char *text;
};

class AudioErrorText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(AudioErrorText, Text)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(GetAudioErrorText(c.code, c.append), QString::fromUtf8(c.text));
}

// A code without an entry, zero and negative ones included, gives "No description", and the number
// is still appended on request: 7 gives "No description (7)".
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioErrorText,
    ::testing::Values(TextCase{5, true, "invalid handle (5)"},
                      TextCase{5, false, "invalid handle"},
                      TextCase{1, false, "No description"},
                      TextCase{7, true, "No description (7)"},
                      TextCase{0, false, "No description"},
                      TextCase{-1, true, "No description (-1)"},
                      TextCase{4005, false, "No description"},
                      TextCase{2, false, "unable to open the file/invalid server address"},
                      TextCase{49, false, "access is denied"},
                      TextCase{901, true, "teaser syntax invalid (901)"},
                      TextCase{2101, false, "missing or invalid SSL certificate"},
                      TextCase{3003, false, "minute file not found"},
                      TextCase{4004, false, "unable to initialize video player"}));

TEST(AudioException, CodeOnly)
{
    const EAudioException e(41);
    EXPECT_EQ(e.Message(), QStringLiteral("AudioException Code 41"));
    EXPECT_EQ(e.FErrCode, 41);
    EXPECT_EQ(e.ErrCode(), 41);
    EXPECT_STREQ(e.what(), "AudioException Code 41");
}

TEST(AudioException, MessageTakesTheCode)
{
    EXPECT_EQ(EAudioException(3002, QStringLiteral("Announcement failed (%d)")).Message(),
              QStringLiteral("Announcement failed (3002)"));
    EXPECT_EQ(EAudioException(900, QStringLiteral("Teaser error")).Message(),
              QStringLiteral("Teaser error"));
    // "%%" shrinks to one percent sign here because the whole message is a valid format for a
    // single number.
    EXPECT_EQ(EAudioException(5, QStringLiteral("100%% sure: %d")).Message(),
              QStringLiteral("100% sure: 5"));
}

TEST(AudioException, MessageWithOtherPercentSignsIsKept)
{
    // A file name or address in the message must not be taken as a format.
    const EAudioException e(2, QStringLiteral("Cannot open http://h/My%20Song.mp3 %s (%d)"));
    // "%20S" and "%s" would ask for arguments that nobody passes, so just "%d" is replaced by 2
    // and the rest stays literal.
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open http://h/My%20Song.mp3 %s (2)"));
    EXPECT_EQ(e.FErrCode, 2);
    EXPECT_EQ(EAudioException(2, QStringLiteral("ends with %")).Message(),
              QStringLiteral("ends with %"));
}

TEST(AudioException, CaughtAsException)
{
    try {
        throw EAudioException(23, QStringLiteral("Device: %d"));
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Device: 23"));
        const auto *ae = dynamic_cast<const EAudioException *>(&e);
        // Stops here on a failed cast, since the next line dereferences the pointer.
        ASSERT_NE(ae, nullptr);
        EXPECT_EQ(ae->FErrCode, 23);
    }
}

} // namespace
