// Trackvault's windows as a user meets them at their default sizes on a 1920x1080 screen:
// the library window over a library of a dozen tracks, and its dialogs; each checked as
// drawn and saved as a picture.
#include "trackvault/fr_process.h"
#include "trackvault/frm_batch.h"
#include "trackvault/frm_cleanup.h"
#include "trackvault/frm_convertinfo.h"
#include "trackvault/frm_scheduleupdate.h"
#include "trackvault/frm_tagedit.h"
#include "trackvault/frm_tvsettings.h"
#include "trackvault/tests/tv_window_fixture.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <functional>

namespace {

using namespace tvtest;

class TrackvaultWindows : public LibraryWindow
{
protected:
    // A library of a dozen tracks with their lengths, ratings and a file type each.
    int32_t Library()
    {
        const int32_t lib = NewLib(QStringLiteral("Rock"));
        for (int i = 0; i < 12; ++i) {
            TPlaylistEntry e;
            e.Artist = QStringLiteral("Artist %1").arg(i + 1);
            e.Title = QStringLiteral("Song number %1").arg(i + 1);
            e.Album = QStringLiteral("Album");
            e.Duration = 180000 + 1000 * i;
            e.Rating = i % 6;
            Add(lib, QStringLiteral("/m/Artist %1 - Song number %1.mp3").arg(i + 1), e);
        }
        return lib;
    }
};

TEST_P(TrackvaultWindows, TheLibraryWindowAndItsDialogs)
{
    const int32_t lib = Library();
    TBaseIni b;
    b.LastBaseId = lib;
    ASSERT_TRUE(b.Save());
    Form = std::make_unique<TLibraryFrm>();
    Form->show();
    ASSERT_TRUE(Form->InitDone());
    ASSERT_EQ(Form->Model()->Count(), 12);
    EXPECT_TRUE(vctest::windowInOrder(Form.get(), QStringLiteral("Trackvault")));

    struct Case
    {
        const char *Name;
        std::function<QWidget *()> Make;
    };
    TBaseIni *ini = Form->BaseIni();
    QWidget *owner = Form.get();
    const Case cases[] = {
        {"SettingsFrm", [&] { return new TSettingsFrm(ini, owner); }},
        {"CustomFieldsFrm", [&] { return new TCustomFieldsFrm(owner); }},
        {"ErrorLogFrm", [&] { return new TErrorLogFrm(owner); }},
        {"TagEditFrm", [&] { return new TTagEditFrm(owner); }},
        {"ScheduleUpdateFrm", [&] { return new TScheduleUpdateFrm(ini, 0, owner); }},
        {"ConvertAddInfoFrm", [&] { return new TConvertAddInfoFrm({QStringLiteral("/m/a.mp3")}, owner); }},
        {"BatchFrm", [&] { return new TBatchFrm(ini, [](QStringList &, bool) {}, owner); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> w(c.Make());
        w->setWindowFlag(Qt::Window);
        EXPECT_TRUE(vctest::windowInOrder(w.get(), QStringLiteral("Trackvault %1").arg(QLatin1String(c.Name))));
        w->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TrackvaultWindows, ::testing::Values(Backend::SQLite), dbtest::BackendName);

} // namespace
