#include "ui/sysutils_widgets.h"

#include "core/exception.h"
#include "core/sysutils.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Presses the button with the given role of the message box that opens next.
void PressWhenShown(QMessageBox::StandardButton AButton, QString *ATitle)
{
    // Must be called before the box opens. The callback runs once an event loop turns and queues
    // itself again until a message box is the active modal widget. ATitle is written later, so it
    // has to outlive the MyMessageBox call.
    QTimer::singleShot(0, [AButton, ATitle] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            PressWhenShown(AButton, ATitle); // not shown yet
            return;
        }
        *ATitle = box->windowTitle() + QLatin1Char('|') + box->text();
        // button() gives null when the box lacks that button; rejecting it then keeps MyMessageBox
        // from waiting forever.
        if (QAbstractButton *b = box->button(AButton))
            b->click();
        else
            box->reject();
    });
}

TEST(WidgetMessageBox, ShowsTheBoxAndAnswersTheButtonPressed)
{
    vc::InstallWidgetPresenters();
    QString shown;
    PressWhenShown(QMessageBox::No, &shown);
    // Returns only after the queued press, so shown is already filled on the next line.
    EXPECT_EQ(MyMessageBox(QStringLiteral("Delete?"), QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(shown, QStringLiteral("Question|Delete?"));
    PressWhenShown(QMessageBox::Retry, &shown);
    EXPECT_EQ(MyMessageBox(QStringLiteral("Again?"), QStringLiteral("Disk"), MB_RETRYCANCEL), IDRETRY);
    // A Help button only when asked for; it answers IDHELP, and OK still answers IDOK.
    PressWhenShown(QMessageBox::Help, &shown);
    EXPECT_EQ(MyMessageBox(QStringLiteral("No device"), QStringLiteral("Preview device"), MB_OK | MB_HELP), IDHELP);
    PressWhenShown(QMessageBox::Ok, &shown);
    EXPECT_EQ(MyMessageBox(QStringLiteral("No device"), QStringLiteral("Preview device"), MB_OK | MB_HELP), IDOK);
    PressWhenShown(QMessageBox::Help, &shown); // none there: the box is closed instead
    EXPECT_EQ(MyMessageBox(QStringLiteral("Saved"), QStringLiteral("Info"), MB_OK), IDOK);
    vc::SetMessageBoxPresenter({});
}

// A box with a short text is still wide enough for its caption and the title bar's buttons.
TEST(WidgetMessageBox, IsAsWideAsItsCaption)
{
    vc::InstallWidgetPresenters();
    for (const QString &caption : {QStringLiteral("Close Vellacast"), QStringLiteral("A much longer caption of a box")}) {
        int width = 0, needed = 0;
        // A std::function, because the lambda has to name itself to be queued again. It is
        // captured by reference along with the locals; the chain ends with the OK click, before
        // MyMessageBox returns.
        std::function<void()> look = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, look); // not shown yet
                return;
            }
            QFont f = box->font();
            f.setBold(true);
            // Measured before the click, while the box is still open.
            width = box->width();
            // The caption in bold plus four line heights as room for the title bar's buttons.
            needed = QFontMetrics(f).horizontalAdvance(caption) + 4 * QFontMetrics(f).height();
            box->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(0, look);
        EXPECT_EQ(MyMessageBox(QStringLiteral("Sure?"), caption, MB_OK), IDOK);
        EXPECT_GE(width, needed) << caption.toStdString();
    }
    vc::SetMessageBoxPresenter({});
}

TEST(FormFont, KeepsEachControlsDifferences)
{
    QWidget form;
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSize(8);
    form.setFont(base);
    auto *label = new QLabel(&form);
    // One point larger than the form's font and bold; these are the differences that must survive
    // a change of the form's font.
    QFont lf = base;
    lf.setPointSize(9);
    lf.setBold(true);
    label->setFont(lf);
    auto *other = new QLabel(&form);
    QFont of(QStringLiteral("Courier"));
    of.setPointSize(14);
    other->setFont(of);
    auto *follower = new QLabel(&form); // takes its font from the form

    QFont nf(QStringLiteral("Liberation Serif"));
    nf.setPointSize(10);
    // The form goes from 8 to 10 points, so the label keeps its extra point and goes from 9 to 11.
    SetFormFont(&form, nf, false);
    EXPECT_EQ(label->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(label->font().pointSize(), 11);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(other->font().family(), QStringLiteral("Courier")); // another face: left alone
    EXPECT_EQ(follower->font().family(), QStringLiteral("Liberation Serif"));

    // The form goes back from 10 to 8 points; the other label takes the new face and the same step
    // of -2, from 14 to 12.
    SetFormFont(&form, base, true); // forced: every control follows, keeping its difference
    EXPECT_EQ(other->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(other->font().pointSize(), 12);
}

TEST(FormFont, OnlyFormsAndFrames)
{
    QWidget form;
    auto *panel = new QWidget(&form);
    try {
        // A plain widget with a parent is not a form, so the call must throw; reaching FAIL means
        // that it did not.
        SetFormFont(panel, QFont(), false);
        FAIL() << "a panel was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SetFormFont: component type is not valid"));
    }
}

} // namespace

TEST(StandInFonts, TahomaComesFromWinesFontsWhenInstalled)
{
    // The font is optional on the machine, so its absence skips the test instead of failing it.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        GTEST_SKIP() << "fonts-wine is not installed";
    const QStringList loaded = vc::LoadStandInFonts();
    EXPECT_TRUE(loaded.contains(QStringLiteral("Tahoma"))) << loaded.join(u',').toStdString();
    // The controls that name it now get it, not a fallback of other widths.
    const QFontInfo info(QFont(QStringLiteral("Tahoma"), 8));
    // QFontInfo reports the font really matched, while QFont would just repeat the name asked for.
    EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(vc::LoadStandInFonts(QStringLiteral("/nonexistent")).isEmpty());
}
