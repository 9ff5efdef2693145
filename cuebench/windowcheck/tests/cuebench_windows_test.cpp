// Cuebench's windows as a user meets them at their default sizes on a 1920x1080 screen: the
// editor over a real tagged track with the station's file types, its dates and voice-insert
// dialogs and the word-list editor behind the genre and language "..." buttons; each checked
// as drawn and saved as a picture.
#include "controls/frm_querylist.h"
#include "cuebench/frm_dates.h"
#include "cuebench/frm_voiceinsert.h"
#include "cuebench/tests/cb_testutil.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

using cbtest::EditorWindow;


TEST_F(EditorWindow, TheEditorAndItsDialogsAtTheirDefaultSizes)
{
    auto f = Open(Audio("window.mp3", {"-metadata", "album=Check", "-metadata", "genre=Jazz"}));
    f->cbFileType->setCurrentIndex(1);
    EXPECT_TRUE(vctest::windowInOrder(f.get(), QStringLiteral("Cuebench")));
    {
        TDatesFrm d(f.get());
        EXPECT_TRUE(vctest::windowInOrder(&d, QStringLiteral("Cuebench Dates")));
    }
    {
        TVoiceInsertFrm d(f.get());
        EXPECT_TRUE(vctest::windowInOrder(&d, QStringLiteral("Cuebench Voice insert")));
    }
    {
        TQueryListFrm d(f.get());
        QStringList words{QStringLiteral("Blues"), QStringLiteral("Jazz"), QStringLiteral("Soul")};
        d.SetList(&words);
        EXPECT_TRUE(vctest::windowInOrder(&d, QStringLiteral("Cuebench Genre list")));
    }
}

} // namespace
