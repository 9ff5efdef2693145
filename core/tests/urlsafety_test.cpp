#include "core/urlsafety.h"

#include <gtest/gtest.h>

// Readable failure output for texts (internal linkage: other test files may print their own way).
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(StripUrlCredentials, Table)
{
    const struct
    {
        const char *text;
        const char *shown;
    } cases[] = {
        {"http://host:8000/live", "http://host:8000/live"},
        {"http://user:pw@host:8000/live", "http://host:8000/live"},
        {"https://user@host", "https://host"},
        {"http://u:p@host", "http://host"},
        {"http://u:p@host Name", "http://host Name"},
        {"http://u:p@ss@host/", "http://host/"},
        {"HTTP://U:P@HOST/X", "HTTP://HOST/X"},
        {"http://u:p@[::1]:8000/x", "http://[::1]:8000/x"},
        // An "@" after the host belongs to the path, query or fragment.
        {"http://host/@user", "http://host/@user"},
        {"http://host?mail=a@b", "http://host?mail=a@b"},
        {"http://host#a@b", "http://host#a@b"},
        {"Relay from http://a:b@h1/x to ftp://c:d@h2/y failed",
         "Relay from http://h1/x to ftp://h2/y failed"},
        {"no address here: me@example.org", "no address here: me@example.org"},
        // Passwords the parser cannot read as such: never shown.
        {"http://u:p/ss@host/x", "http://host/x"},
        {"http://u:p?ss@host/x", "http://host/x"},
        {"http://u:p#ss@host/x", "http://host/x"},
        {"http://u:pa ss@host/x", "http://host/x"},
        {"Cannot open http://u:p/ss@host/x\nnext line: me@example.org", "Cannot open http://host/x\nnext line: me@example.org"},
        {"http://a://src:pw@host/", "http://a://host/"},
        {"://u:p@host/", "://host/"},
        {"", ""},
        // Removing a later address's user part changes how the one before it reads: the
        // text is stripped until it stays as it is.
        {"http://@l/@http://2V+ )px@-://}", "http://http://-://}"},
        {"http://h/x@ftp://b+ pw@e://}", "http://ftp://e://}"},
    };
    for (const auto &c : cases) {
        const QString shown = StripUrlCredentials(QString::fromUtf8(c.text));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(StripUrlCredentials(shown), shown) << "stripped again: " << c.text;
    }
}

TEST(IsNetworkStreamAddress, Accepted)
{
    for (const char *a : {"http://h/s", "HTTPS://radio.example:8443/live.mp3", "ftp://h/f.mp3", "mms://h/s",
                          "http://u:p@h/s", "http://[::1]:8000/", "http://h/s?x=1&y=%20"}) {
        QString error = QStringLiteral("stale");
        EXPECT_TRUE(IsNetworkStreamAddress(QString::fromUtf8(a), &error)) << a << ": " << error.toStdString();
    }
}

TEST(IsNetworkStreamAddress, RefusedWithReason)
{
    const struct
    {
        const char *address;
        const char *error;
    } cases[] = {
        {"file:///etc/passwd",
         "The stream address \"file:///etc/passwd\" does not use a network protocol (http, https, ftp or mms)."},
        {"/etc/passwd", "The stream address \"/etc/passwd\" does not use a network protocol (http, https, ftp or mms)."},
        {"rtmp://u:secret@h/s",
         "The stream address \"rtmp://h/s\" does not use a network protocol (http, https, ftp or mms)."},
        {"concat:/a.mp3", "The stream address \"concat:/a.mp3\" does not use a network protocol (http, https, ftp or mms)."},
        {"concat:/a.mp3|/b.mp3", "The stream address \"concat:/a.mp3|/b.mp3\" is not a valid address."},
        {"http:///etc/passwd", "The stream address \"http:///etc/passwd\" names no server."},
        {"http://", "The stream address \"http://\" names no server."},
        {"http://h/a b", "The stream address \"http://h/a b\" contains blanks or control characters."},
        {" http://h/", "The stream address \" http://h/\" contains blanks or control characters."},
        {"http://h/\nfile:///x", "The stream address \"http://h/\nfile:///x\" contains blanks or control characters."},
        {"http://h<>/", "The stream address \"http://h<>/\" is not a valid address."},
        {"http://u:p/ss@host/", "The stream address \"http://host/\" is not a valid address."},
        {"http://u:p?ss@host/", "The stream address \"http://host/\" is not a valid address."},
        {"http://u:p#ss@host/", "The stream address \"http://host/\" is not a valid address."},
        {"http://u:pa ss@host/", "The stream address \"http://host/\" contains blanks or control characters."},
        {"http://a://src:pw@host/", "The stream address \"http://a://host/\" is not a valid address."},
        {"", "The stream address is empty."},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(IsNetworkStreamAddress(QString::fromUtf8(c.address), &error)) << c.address;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.address;
    }
    EXPECT_FALSE(IsNetworkStreamAddress(QStringLiteral("file:///etc/passwd")));
}

} // namespace
