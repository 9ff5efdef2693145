// The send-to-player dialog: the insert position read and written through its buttons, and
// Esc's release closing it with Cancel.
#include "controls/frm_toplayer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(ToPlayerForm, InsertPositionTable)
{
    TToPlayerFrm f;
    EXPECT_EQ(f.InsPos(), 1);
    // The rows run on one form, so each starts from the position the last one left. 0 falls back
    // to 1, while -1 and 5 are ignored and keep the 3 set before them.
    const std::pair<int, int> writes[] = {{2, 2}, {3, 3}, {4, 4}, {0, 1}, {3, 3}, {-1, 3}, {5, 3}, {1, 1}};
    for (const auto &[in, want] : writes) {
        f.SetInsPos(in);
        EXPECT_EQ(f.InsPos(), want) << in;
    }
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusiveness goes
    // first. With no button checked the position reads 0.
    f.rbPlaylistEnd->setAutoExclusive(false);
    f.rbPlaylistEnd->setChecked(false);
    EXPECT_EQ(f.InsPos(), 0);
}

TEST(ToPlayerForm, EscapeCancelsAndSendAccepts)
{
    TToPlayerFrm f;
    // exec() blocks in its own event loop, so the key release is queued beforehand and delivered
    // once that loop runs.
    QTimer::singleShot(0, &f, [&f] {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &up);
    });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    TToPlayerFrm g;
    QTimer::singleShot(0, &g, [&g] { g.btSend->click(); });
    EXPECT_EQ(g.exec(), QDialog::Accepted);
    EXPECT_EQ(g.btSend->text(), "Send to player");
}
