// The button style loader offscreen: style folders made by the test in the data folder,
// PNG pictures of known sizes and colours, loaded into real picture buttons.
#include "controls/subutton.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "platform/winapi/ipc_window.h"
#include "playback/reporting.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/ui/vc_buttonstyle.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The state pictures, told apart by colour.
const QRgb GColours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};
const char *const GSuffixes[] = {".png", "_1.png", "_2.png", "_3.png"};

class ButtonStyle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        Styles = GetDataFolder() + QStringLiteral("Style/");
        QDir(Styles).removeRecursively();
        SetProfile(&Prof);
        Wnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg != WM_REPORT_PLAYBACK)
                return DefWindowProc(w, msg, wp, lp);
            Reports << vc::ReportMessageText(lp);
            return 0;
        });
        ASSERT_NE(Wnd, 0u);
        SetReportWindow(Wnd);
    }
    void TearDown() override
    {
        SetReportWindow(0);
        DeallocateHWnd(Wnd);
        SetProfile(nullptr);
        QDir(Styles).removeRecursively();
    }
    // The folder of style AName (with ASub inside it), made as needed.
    QString Folder(const QString &AName, const QString &ASub = QString())
    {
        const QString d = Styles + AName + u'/' + (ASub.isEmpty() ? QString() : ASub + u'/');
        EXPECT_TRUE(QDir().mkpath(d));
        return d;
    }
    static void Ini(const QString &AFolder, const QString &AText)
    {
        QFile f(AFolder + QStringLiteral("style.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AText.toUtf8());
    }
    // Pictures of button AName in AFolder, of AW x AH pixels; AStates of the four.
    static void Pictures(const QString &AFolder, const QString &AName, int AW, int AH, int AStates = 4)
    {
        for (int s = 0; s < AStates; ++s) {
            QImage img(AW, AH, QImage::Format_ARGB32);
            img.fill(GColours[s]);
            ASSERT_TRUE(img.save(AFolder + AName + QLatin1String(GSuffixes[s]), "PNG"));
        }
    }
    TSuButton *Button(bool ACheck = false)
    {
        Buttons.push_back(std::make_unique<TSuButton>(&Parent));
        Buttons.back()->SetCheckButton(ACheck);
        return Buttons.back().get();
    }
    static QRgb Colour(const QPixmap &APic) { return APic.isNull() ? 0 : APic.toImage().pixel(0, 0); }

    QString Styles;
    TProfileStd Prof;
    QWidget Parent;
    std::vector<std::unique_ptr<TSuButton>> Buttons;
    HWND Wnd = 0;
    QStringList Reports;
};

} // namespace

// The profile's style folder, the "Minimal" fallback and the layout values with their
// defaults.
TEST_F(ButtonStyle, FindsTheFolderAndReadsItsValues)
{
    Ini(Folder(QStringLiteral("Minimal")), QStringLiteral("[Style]\r\nDefaultSize=40\r\nShiftCaption=0\r\n"));
    Ini(Folder(QStringLiteral("Round")), QStringLiteral("[Style]\r\nButtonSpacing=4\r\nCenterAlign=1\r\n"));
    Folder(QStringLiteral("Bare"));
    struct Case
    {
        const char *style;
        int dpi;
        const char *dir; // below the style folder
        bool shift, center;
        int spacing;
    };
    const Case cases[] = {
        {"Round", 96, "Round/", true, true, 4},
        {"Round", 192, "Round/", true, true, 8}, // the gap is scaled
        {"Gone", 96, "Minimal/", false, false, 1},
        {"", 96, "Minimal/", false, false, 1},
        {"../Style/Round", 96, "Minimal/", false, false, 1}, // a name, not a path
        {"Bare", 96, "Bare/", true, false, 1},               // no style.ini: the defaults
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Prof.PlaybackButtonStyle = QString::fromLatin1(c.style);
        TButtonStyleLoader L(c.dpi);
        L.Init();
        EXPECT_EQ(L.LDir(), Styles + QLatin1String(c.dir));
        EXPECT_EQ(L.ShiftCaption(), c.shift);
        EXPECT_EQ(L.CenterAlign(), c.center);
        EXPECT_EQ(L.Spacing(), c.spacing);
        EXPECT_FALSE(L.DoubleSizeImg());
    }
}

// Sizes from the pictures, from "DefaultSize"/"PlaySize", and from the "2x" folder on
// monitors above 144 dpi.
TEST_F(ButtonStyle, AlignLeftSizesAndPlacesTheButtons)
{
    const QString round = Folder(QStringLiteral("Round"));
    const QString twice = Folder(QStringLiteral("Twice"));
    const QString twiceHi = Folder(QStringLiteral("Twice"), QStringLiteral("2x"));
    const QString sized = Folder(QStringLiteral("Sized"));
    const QString play = Folder(QStringLiteral("Play"));
    Ini(round, QStringLiteral("[Style]\r\nButtonSpacing=2\r\n"));
    Ini(sized, QStringLiteral("[Style]\r\nDefaultSize=40\r\n"));
    Ini(play, QStringLiteral("[Style]\r\nDefaultSize=40\r\nPlaySize=60\r\n"));
    for (const QString &d : {round, twice, sized, play}) {
        Pictures(d, QStringLiteral("prev"), 30, 20);
        Pictures(d, QStringLiteral("play"), 40, 30);
        Pictures(d, QStringLiteral("next"), 30, 20);
    }
    Pictures(twiceHi, QStringLiteral("prev"), 60, 40);
    Pictures(twiceHi, QStringLiteral("play"), 80, 60);
    Pictures(twiceHi, QStringLiteral("next"), 60, 40);
    const QStringList names = {QStringLiteral("prev"), QStringLiteral("play"), QStringLiteral("next")};

    struct Case
    {
        const char *name;
        const char *style;
        int dpi;
        bool twice;
        std::vector<QSize> sizes;
    };
    auto s = [](int v, int dpi) { return vc::MulDiv(v, dpi, 96); };
    const Case cases[] = {
        {"picture sizes", "Round", 96, false, {{30, 20}, {40, 30}, {30, 20}}},
        {"default size", "Sized", 96, false, {{40, 40}, {40, 40}, {40, 40}}},
        {"play size", "Play", 96, false, {{40, 40}, {60, 60}, {40, 40}}},
        {"2x at 168 dpi: half the picture, scaled",
         "Twice",
         168,
         true,
         {{s(60, 168) / 2, s(40, 168) / 2}, {s(80, 168) / 2, s(60, 168) / 2}, {s(60, 168) / 2, s(40, 168) / 2}}},
        {"no 2x folder at 168 dpi: the picture scaled",
         "Round",
         168,
         false,
         {{s(30, 168), s(20, 168)}, {s(40, 168), s(30, 168)}, {s(30, 168), s(20, 168)}}},
        {"144 dpi is not above", "Twice", 144, false, {{45, 30}, {60, 45}, {45, 30}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Buttons.clear();
        std::vector<TSuButton *> btns = {Button(), Button(), Button()};
        Prof.PlaybackButtonStyle = QString::fromLatin1(c.style);
        TButtonStyleLoader L(c.dpi);
        L.Init();
        EXPECT_EQ(L.DoubleSizeImg(), c.twice);
        L.LoadImages(btns, names);
        int want = 10;
        for (const QSize &sz : c.sizes)
            want += sz.width() + L.Spacing();
        EXPECT_EQ(L.AlignLeft(10, 50, btns, names), want);
        int left = 10;
        for (size_t i = 0; i < btns.size(); ++i) {
            EXPECT_EQ(btns[i]->geometry(), QRect(left, 50 - c.sizes[i].height() / 2, c.sizes[i].width(),
                                                 c.sizes[i].height()))
                << i;
            left += c.sizes[i].width() + L.Spacing();
        }
    }
    // The worked example: 30, 40 and 30 wide with a gap of 2 from 10.
    Prof.PlaybackButtonStyle = QStringLiteral("Round");
    Buttons.clear();
    std::vector<TSuButton *> btns = {Button(), Button(), Button()};
    TButtonStyleLoader L(96);
    L.Init();
    L.LoadImages(btns, names);
    EXPECT_EQ(L.AlignLeft(10, 50, btns, names), 116);
    EXPECT_TRUE(Reports.isEmpty());
}

// The four state pictures; a missing one keeps the button's picture; one that cannot be
// read ends the loading with one report.
TEST_F(ButtonStyle, LoadImagesFillsTheStatePictures)
{
    Prof.PlaybackButtonStyle = QStringLiteral("Round");
    const QString d = Folder(QStringLiteral("Round"));
    Pictures(d, QStringLiteral("play"), 40, 30);
    Pictures(d, QStringLiteral("stop"), 40, 30);
    Pictures(d, QStringLiteral("shuffle"), 30, 30, 3); // no "_3.png"
    Pictures(d, QStringLiteral("repeat"), 30, 30);
    TSuButton *play = Button(), *stop = Button(true), *shuffle = Button(true), *repeat = Button(true);
    QPixmap old(5, 5);
    old.fill(Qt::white);
    for (TSuButton *b : {play, stop, shuffle, repeat})
        b->SetImg_Down(old);
    TButtonStyleLoader L(96);
    L.Init();
    L.LoadImages({play, stop, shuffle, repeat},
                 {QStringLiteral("play"), QStringLiteral("stop"), QStringLiteral("shuffle"), QStringLiteral("repeat")});
    for (TSuButton *b : {play, stop, shuffle, repeat}) {
        EXPECT_EQ(Colour(b->Img_Normal()), GColours[0]);
        EXPECT_EQ(Colour(b->Img_Over()), GColours[1]);
        EXPECT_EQ(Colour(b->Img_DownAndOver()), GColours[2]);
    }
    EXPECT_EQ(play->Img_Normal().size(), QSize(40, 30));
    EXPECT_EQ(Colour(play->Img_Down()), qRgb(255, 255, 255));    // not a check button
    EXPECT_EQ(Colour(stop->Img_Down()), GColours[3]);            // a check button
    EXPECT_EQ(Colour(shuffle->Img_Down()), qRgb(255, 255, 255)); // no "_3.png"
    EXPECT_TRUE(Reports.isEmpty());

    // A picture that cannot be read: the buttons after it keep theirs.
    {
        QFile f(d + QStringLiteral("stop_1.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    Pictures(d, QStringLiteral("repeat"), 20, 20);
    L.LoadImages({play, stop, repeat}, {QStringLiteral("play"), QStringLiteral("stop"), QStringLiteral("repeat")});
    ASSERT_TRUE(vctest::waitUntil([&] { return !Reports.isEmpty(); }));
    EXPECT_EQ(Reports, QStringList({QStringLiteral("Unable to load UI image")}));
    EXPECT_EQ(repeat->Img_Normal().size(), QSize(30, 30));
}

// Centred in a rectangle that lies off the parent's edge; mode buttons scaled with their
// gaps; kept sizes; from the rectangle's left edge.
TEST_F(ButtonStyle, AlignCenterLaysTheButtonsOutInTheRectangle)
{
    Prof.PlaybackButtonStyle = QStringLiteral("Round");
    const QString d = Folder(QStringLiteral("Round"));
    Ini(d, QStringLiteral("[Style]\r\nScaleModeBtn=50\r\nModeBtnSpacing=3\r\n"));
    Pictures(d, QStringLiteral("play"), 50, 30);
    Pictures(d, QStringLiteral("stop"), 50, 30);
    Pictures(d, QStringLiteral("break"), 25, 30);      // 12.5 -> 12
    Pictures(d, QStringLiteral("repeat"), 27, 22);     // 13.5 -> 14, 11
    const QStringList names = {QStringLiteral("play"), QStringLiteral("stop"), QStringLiteral("break"),
                               QStringLiteral("repeat")};
    std::vector<TSuButton *> btns = {Button(), Button(), Button(), Button()};
    TButtonStyleLoader L(96);
    L.Init();
    L.LoadImages(btns, names);
    const QRect r(9, 10, 200, 40); // left 9, width 200, middle at 30
    EXPECT_EQ(L.AlignCenter(r, btns, names, false, false), 0);
    const std::vector<QSize> sizes = {{50, 30}, {50, 30}, {12, 15}, {14, 11}};
    const int total = 50 + 50 + 12 + 14;
    auto check = [&](int AStart) {
        const std::vector<int> lefts = {AStart, AStart + 50, AStart + 100, AStart + 112 + 3 + 3};
        for (size_t i = 0; i < btns.size(); ++i)
            EXPECT_EQ(btns[i]->geometry(), QRect(QPoint(lefts[i], 30 - sizes[i].height() / 2), sizes[i])) << i;
    };
    check(9 + 100 - total / 2);
    // The sizes as they are.
    btns[0]->resize(20, 20);
    L.AlignCenter(r, btns, names, true, true);
    EXPECT_EQ(btns[0]->geometry(), QRect(9, 20, 20, 20));
    EXPECT_EQ(btns[1]->x(), 29);
}
