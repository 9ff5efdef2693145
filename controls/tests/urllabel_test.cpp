// The link label: what opens on a click, Space and Tab, which addresses are refused, the
// colours, and how screen readers see it.
#include "controls/suurllabel.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Takes the addresses QDesktopServices would hand to the browser.
class TOpenedURLs : public QObject
{
    Q_OBJECT
public:
    TOpenedURLs()
    {
        // Schemes the label must refuse are caught as well, so a wrongly opened address lands in
        // Opened instead of starting a program. Qt calls the handler by its name, so Open has to
        // be a slot.
        for (const char *s : {"http", "https", "ftp", "mailto", "javascript", "data", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "Open");
    }
    ~TOpenedURLs() override
    {
        // The handlers hold for the whole process and are given back with this object. The list
        // has to match the one in the constructor.
        for (const char *s : {"http", "https", "ftp", "mailto", "javascript", "data", "smb"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QStringList Opened;

public slots:
    void Open(const QUrl &AUrl) { Opened << AUrl.toString(); }
};

namespace {

// Fixture with the label and a line edit in one window, which owns both and deletes them. Urls is
// declared first and so outlives the window.
struct URLLabel : ::testing::Test
{
    TOpenedURLs Urls;
    QWidget Window;
    // Created before the line edit, which puts it first in the tab order.
    TSuURLLabel *Label = new TSuURLLabel(&Window);
    QLineEdit *Before = new QLineEdit(&Window);

    URLLabel()
    {
        Window.resize(300, 100);
        Before->setGeometry(5, 5, 200, 24);
        Label->move(5, 40);
        Label->SetCaption(QStringLiteral("Get API key"));
        Label->SetURL(QStringLiteral("https://www.example.com/key?a=1&b=2"));
    }
    void Show()
    {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

TEST_F(URLLabel, AClickWithoutListenerOpensTheAddress)
{
    Show();
    QTest::mouseClick(Label, Qt::LeftButton, {}, Label->rect().center());
    EXPECT_EQ(Urls.Opened, QStringList{QStringLiteral("https://www.example.com/key?a=1&b=2")});
    // A right click and a press released outside are no click.
    QTest::mouseClick(Label, Qt::RightButton, {}, Label->rect().center());
    // The press starts on the label but ends at (-5, -5), outside it. The count stays at the 1 of
    // the first click.
    QTest::mousePress(Label, Qt::LeftButton, {}, Label->rect().center());
    QTest::mouseRelease(Label, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(Urls.Opened.size(), 1);
}

TEST_F(URLLabel, AClickWithAListenerRunsOnlyTheListener)
{
    Show();
    int clicks = 0;
    // Once something is connected, opening the address is left to the listener. The mouse click
    // and the Space key both reach it, which makes two.
    Label->OnClick.connect([&](QObject *Sender) {
        EXPECT_EQ(Sender, Label);
        ++clicks;
    });
    QTest::mouseClick(Label, Qt::LeftButton, {}, Label->rect().center());
    Label->setFocus();
    QTest::keyClick(Label, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(Urls.Opened.isEmpty());
}

TEST_F(URLLabel, TabThenSpaceOpensTheAddressOtherKeysDoNot)
{
    Show();
    EXPECT_TRUE(Label->TabStop());
    Before->setFocus();
    // The line edit is last in the tab order, so Tab wraps round to the label.
    QTest::keyClick(Before, Qt::Key_Tab);
    ASSERT_TRUE(Label->hasFocus());
    // Return does not activate the label as it might a button; only Space does.
    QTest::keyClick(Label, Qt::Key_Return);
    QTest::keyClick(Label, Qt::Key_A);
    EXPECT_TRUE(Urls.Opened.isEmpty());
    QTest::keyClick(Label, Qt::Key_Space);
    EXPECT_EQ(Urls.Opened.size(), 1);
}

TEST_F(URLLabel, OnlyWebAddressesOpen)
{
    // Each row gives an address and whether OpenURL may open it. Blanks around an address do no
    // harm, but one inside it must be written as %20. "http:relative" has a web scheme but no host
    // and is refused, as is the empty address.
    struct
    {
        const char *URL;
        bool Opens;
    } const cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a b", false}, // not a strict address
        {"https://example.com/a%20b", true},
        {"  https://example.com/  ", true},
        {"file:///etc/passwd", false},
        {"ftp://example.com/x", false},
        {"mailto:a@example.com", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"http:relative", false},
        {"", false},
    };
    for (const auto &c : cases) {
        // Emptied for each row, so the size checked below is 0 or 1 for that address alone.
        Urls.Opened.clear();
        Label->SetURL(QString::fromLatin1(c.URL));
        EXPECT_EQ(Label->OpenURL(), c.Opens) << c.URL;
        EXPECT_EQ(Urls.Opened.size(), c.Opens ? 1 : 0) << c.URL;
    }
}

TEST_F(URLLabel, LooksLikeALinkAndIsALinkToScreenReaders)
{
    EXPECT_TRUE(Label->font().underline());
    EXPECT_EQ(Label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Label->LinkColor(), QColor(0, 0, 128)); // navy under the default light look
    // Qt keeps the interface in its own cache and owns it, so the test does not delete it.
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(Label);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->role(), QAccessible::Link);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Get API key"));
    EXPECT_TRUE(acc->state().focusable);
}

TEST_F(URLLabel, ADarkStyleMakesTheLinkLightBlue)
{
    // Starts from the label's own palette and darkens two roles; the link colour follows without
    // any further call.
    QPalette dark = Label->palette();
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    Label->setPalette(dark);
    EXPECT_EQ(Label->LinkColor(), QColor(142, 221, 255));

    // Painted in that colour.
    Show();
    // An opaque black background, so that a light blue pixel can only come from the text or its
    // underline.
    Label->SetTransparent(false);
    Label->SetColor(0);
    const QImage img = Label->grab().toImage();
    // One exact match is enough: smoothed glyph edges blend with the black and have other colours.
    bool found = false;
    for (int y = 0; y < img.height() && !found; ++y)
        for (int x = 0; x < img.width() && !found; ++x)
            found = QColor(img.pixel(x, y)) == QColor(142, 221, 255);
    EXPECT_TRUE(found);

    // A light style leaves it navy.
    TSuURLLabel light;
    QPalette p = light.palette();
    p.setColor(QPalette::Button, QColor(240, 240, 240));
    light.setPalette(p);
    EXPECT_EQ(light.LinkColor(), QColor(0, 0, 128));
}

} // namespace

#include "urllabel_test.moc"
