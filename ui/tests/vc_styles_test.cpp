/*
 * Checks how style names are validated and applied, including looks registered by the program
 * itself. ValidStyleName only answers which name would be used, while ApplyStyleName also switches
 * the style and writes that name back to its argument. Style and palette belong to the whole
 * application, so the tests that change them end by applying "Windows", which stands for the
 * desktop's own look.
 */
#include "ui/vc_styles.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

TEST(StyleNames, ValidStyleNameTable)
{
    // The table relies on Fusion being available, so a Qt without it stops here with a clear
    // cause.
    ASSERT_TRUE(QStyleFactory::keys().contains(QStringLiteral("Fusion"), Qt::CaseInsensitive));
    struct Case { QString In, Out; };
    const Case cases[] = {
        {QStringLiteral("Fusion"), QStringLiteral("Fusion")},
        {QStringLiteral("fUSION"), QStringLiteral("fUSION")}, // the name as passed in
        {QString(), QStringLiteral("Windows")},
        {QStringLiteral("Carbon"), QStringLiteral("Windows")}, // unknown here
        {QStringLiteral("Windows"), QStringLiteral("Windows")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidStyleName(c.In), c.Out) << c.In.toStdString();
}

TEST(StyleNames, ApplyStyleNameSetsTheStyleAndHandsBackTheName)
{
    const QString desktop = vc::DesktopStyleKey();
    ASSERT_FALSE(desktop.isEmpty());

    QString name = QStringLiteral("FUSION");
    EXPECT_TRUE(ApplyStyleName(name));
    // The caller's spelling is kept, although the style itself reports its own name.
    EXPECT_EQ(name, QStringLiteral("FUSION"));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // Unknown and empty names fall back to the desktop's own look.
    for (QString n : {QStringLiteral("No Such Look"), QString(), QStringLiteral("windows")}) {
        EXPECT_TRUE(ApplyStyleName(n));
        // The argument is rewritten, so the caller sees which look is in use instead of the name
        // that was refused.
        EXPECT_EQ(n, QStringLiteral("Windows"));
        EXPECT_EQ(QApplication::style()->name().compare(desktop, Qt::CaseInsensitive), 0);
        // Back to a named style, so the next name does not start from the look it should fall back
        // to.
        QString f = QStringLiteral("Fusion");
        ASSERT_TRUE(ApplyStyleName(f));
    }
    QString back = QStringLiteral("Windows");
    EXPECT_TRUE(ApplyStyleName(back));
}

TEST(StyleNames, RegisteredLookAppliesItsColoursAndLeavesThemBehind)
{
    vc::TNamedStyle look;
    look.Name = QStringLiteral("Test Look Dark");
    look.Palette.setColor(QPalette::Base, QColor(10, 20, 30));
    vc::RegisterNamedStyle(look);
    // A registered look matches in any case but gives back its registered spelling, unlike Fusion,
    // which keeps the caller's.
    EXPECT_EQ(ValidStyleName(QStringLiteral("test look DARK")), QStringLiteral("Test Look Dark"));
    QString name = QStringLiteral("test look dark");
    ASSERT_TRUE(ApplyStyleName(name));
    EXPECT_EQ(name, QStringLiteral("Test Look Dark"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(10, 20, 30));
    QString back = QStringLiteral("Windows");
    ASSERT_TRUE(ApplyStyleName(back));
    // The look's colours must not stay in the application palette once another style is applied.
    EXPECT_NE(QApplication::palette().color(QPalette::Base), QColor(10, 20, 30));
}

} // namespace
