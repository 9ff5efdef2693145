// "Edit Cart": its file box's list as the language file names it, and the volume hint that
// follows the mouse below a bar.
#include "player/panels/frm_editcart.h"
#include "player/panels/tests/panel_testutil.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using vc::TfrmEditCart;

// Sends one event straight to the widget, so its handlers have run by the time this returns. AX
// counts from the widget's left edge and the height is its middle. As in Qt's own events, a move
// names no causing button but carries the held one, while a release no longer lists the button as
// held.
void Mouse(QWidget *AWidget, QEvent::Type AType, int AX)
{
    const QPointF local(AX, AWidget->height() / 2);
    const Qt::MouseButton button = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(AType, local, AWidget->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(AWidget, &e);
}

TEST(EditCart, TheFileBoxListComesFromTheLanguageFileAndAStopItemFillsTheBox)
{
    // Only Item0 and Item2 are given, so places 1 and 3 must keep their built-in texts; the quotes
    // around Item2 preserve its outer spaces. The language is set up before the dialog, whose list
    // is read right after construction.
    paneltest::TestLanguage lang(QStringLiteral("EditCartTest"),
                                 "[CartMachine]\r\nItem0=Zeitansage\r\nItem2=' Trailer '\r\nButton2=Abbrechen\r\n");
    ASSERT_TRUE(lang.Ok);
    TfrmEditCart d;
    QStringList items;
    for (int i = 0; i < d.Edit1->count(); ++i)
        items << d.Edit1->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("Zeitansage"), QStringLiteral("Text-to-Speech"),
                                  QStringLiteral(" Trailer "), QStringLiteral("Stop cartwall")}))
        << "a missing key keeps the built-in text";
    EXPECT_EQ(d.Edit1->currentText(), QString());

    // The entry is found by its place in the list, whatever its text.
    d.Edit1->setCurrentIndex(3);
    // Setting the index from code does not emit activated, so the test emits it as a user's choice
    // would.
    emit d.Edit1->activated(3);
    // The text may change only once events are handled; the limit of 100 rounds makes a missing
    // change fail below instead of hanging.
    for (int i = 0; i < 100 && d.Edit1->currentText() != QLatin1String("stopall"); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(d.Edit1->currentText(), QStringLiteral("stopall"));
}

TEST(EditCart, TheVolumeHintFollowsTheMouseBelowTheBarWithinItsWidth)
{
    TfrmEditCart d;
    d.resize(420, 320);
    d.show();
    d.chPlaylistVolume->setChecked(true);
    for (QSlider *bar : {d.tbVol, d.tbPlaylistVol}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        ASSERT_GT(bar->width(), 60);
        // The bar's rectangle in the dialog's coordinates, to be compared with the hint's
        // geometry.
        const QRect barRect(bar->mapTo(&d, QPoint(0, 0)), bar->size());
        EXPECT_FALSE(d.pnVolHint->isVisible());
        Mouse(bar, QEvent::MouseButtonPress, bar->width() / 2);
        ASSERT_TRUE(d.pnVolHint->isVisible());
        // The right end comes last because the check after the loop relies on the hint still being
        // there.
        for (int x : {bar->width() / 2, 0, bar->width() - 1}) {
            Mouse(bar, QEvent::MouseMove, x);
            const QRect hint = d.pnVolHint->geometry();
            EXPECT_EQ(d.pnVolHint->text(), QString::number(bar->value())) << x;
            // QRect::bottom() is the last row inside: a bar at top 100 with height 20 ends at 119,
            // so the hint starts at 120.
            EXPECT_EQ(hint.top(), barRect.bottom() + 1) << x;
            EXPECT_GE(hint.left(), barRect.left()) << x;
            EXPECT_LE(hint.right(), barRect.right()) << x;
            // Only the middle is checked for centring, since at the ends the hint is held within
            // the bar; one pixel is allowed for integer rounding.
            if (x == bar->width() / 2)
                EXPECT_LE(std::abs(hint.center().x() - (barRect.left() + x)), 1) << "centred on the mouse";
        }
        EXPECT_EQ(d.pnVolHint->geometry().right(), barRect.right()) << "pushed back inside at the right end";
        Mouse(bar, QEvent::MouseButtonRelease, bar->width() - 1);
        EXPECT_FALSE(d.pnVolHint->isVisible());
        Mouse(bar, QEvent::MouseMove, 5);
        EXPECT_FALSE(d.pnVolHint->isVisible()) << "a move without the button down shows nothing";
    }
}

} // namespace
