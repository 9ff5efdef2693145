#include "ui/vc_styles.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

TEST(StyleNames, ValidStyleNameTable)
{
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
    EXPECT_EQ(name, QStringLiteral("FUSION"));
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // Unknown and empty names fall back to the desktop's own look.
    for (QString n : {QStringLiteral("No Such Look"), QString(), QStringLiteral("windows")}) {
        EXPECT_TRUE(ApplyStyleName(n));
        EXPECT_EQ(n, QStringLiteral("Windows"));
        EXPECT_EQ(QApplication::style()->name().compare(desktop, Qt::CaseInsensitive), 0);
        QString f = QStringLiteral("Fusion");
        ASSERT_TRUE(ApplyStyleName(f));
    }
    QString back = QStringLiteral("Windows");
    EXPECT_TRUE(ApplyStyleName(back));
}

} // namespace
