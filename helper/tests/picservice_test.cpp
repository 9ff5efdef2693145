// The picture service of the real vellacast_helper, through the real requester
// (THelperProcess "--picresize"): pictures made by ffmpeg, answers read back by Python PIL.
#include "data/tags_helperlink.h"
#include "core/picturescale.h"
#include "core/utils.h"
#include "platform/winapi/ipc_common.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

namespace {

struct TRgb
{
    // Plain ints rather than bytes, so Near can subtract two channels without wrapping.
    int R = 0, G = 0, B = 0;
    bool operator==(const TRgb &O) const { return R == O.R && G == O.G && B == O.B; }
};

// A BMP file as an independent reader sees it.
struct TPicture
{
    QString Format;
    int Width = 0, Height = 0;
    QByteArray Rgb; // rows top down, 3 bytes a pixel

    // Pixels lie at (y * Width + x) * 3, so x must stay below Width and y below Height; nothing
    // here checks it. The cast to uint8_t matters where char is signed: a red of 200 would
    // otherwise come out as -56.
    TRgb At(int AX, int AY) const
    {
        const char *p = Rgb.constData() + (qsizetype(AY) * Width + AX) * 3;
        return {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])};
    }
};

const TRgb Grey{120, 120, 120};

// Has a separate Python process decode the file, so the bitmap is judged by other code than the
// one that wrote it. The script puts the raw pixels in a file beside the picture and prints one
// line such as "BMP 100 80", which is split here. A failed run, or a line that is not three words,
// returns an empty picture with no size.
TPicture ReadWithPil(const QString &APath)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "fmt = im.format\n"
        "rgb = im.convert('RGB')\n"
        "open(sys.argv[2], 'wb').write(rgb.tobytes())\n"
        "print(fmt, rgb.width, rgb.height)\n");
    QByteArray out;
    TPicture pic;
    const QString pixels = APath + QStringLiteral(".rgb");
    // The system's Python, where the distribution's PIL is installed.
    const QString py = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    if (vctest::runProgram(py, {"-c", script, APath, pixels}, &out) != 0) {
        ADD_FAILURE() << out.constData();
        return pic;
    }
    const QList<QByteArray> head = out.trimmed().split(' ');
    if (head.size() != 3)
        return pic;
    pic.Format = QString::fromLatin1(head[0]);
    pic.Width = head[1].toInt();
    pic.Height = head[2].toInt();
    pic.Rgb = vctest::readFile(pixels);
    // The pixel loops in the tests trust Width and Height, so a short or missing pixel file sets
    // both to 0 and At is not led past the end of the buffer.
    if (pic.Rgb.size() != qsizetype(pic.Width) * pic.Height * 3)
        pic.Width = pic.Height = 0;
    return pic;
}

// Each channel is compared on its own; one channel beyond the tolerance is enough to fail.
bool Near(const TRgb &A, const TRgb &B, int ATolerance)
{
    return std::abs(A.R - B.R) <= ATolerance && std::abs(A.G - B.G) <= ATolerance &&
           std::abs(A.B - B.B) <= ATolerance;
}

// Starts a fresh helper for each test, in a runtime folder of its own. Requests go out through
// Send, the helper's WM_COPYDATA replies are collected in answers, and Answer waits for one of
// them and decodes it.
class PictureService : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QTemporaryDir dir;
    QByteArray oldRuntime;
    std::unique_ptr<THelperProcess> link;
    // Keyed by the request number, sign-extended to 64 bits. A second reply with the same number
    // replaces the first.
    std::map<int64_t, QByteArray> answers;
    int announcements = 0;

    void SetUp() override
    {
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Must be set before the helper is started, because a child process takes over the
        // environment as it is at that moment.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        link = std::make_unique<THelperProcess>(vc::QuoteCommandLineArg(VC_HELPER_PATH) + " --picresize WNDHANDLE",
                                                false);
        // Both callbacks are in place before CheckProcess starts the exchange, so the first
        // announcement is counted.
        link->FInitCallback = [this] { ++announcements; };
        link->FCopyDataCallback = [this](HWND ASender, const COPYDATASTRUCT &AData) {
            EXPECT_EQ(ASender, link->FHelperWnd.load());
            // The bytes are copied into the QByteArray, since the memory behind lpData is only
            // good during the message.
            answers[int64_t(AData.dwData)] =
                QByteArray(static_cast<const char *>(AData.lpData), qsizetype(AData.cbData));
        };
        link->CheckProcess();
        ASSERT_TRUE(vctest::waitUntil([&] { return announcements == 1; }, 10000));
        ASSERT_TRUE(link->CheckProcess()); // answers its ping
    }

    void TearDown() override
    {
        // The test framework calls this even when an assertion in SetUp failed, so the link and
        // its process are checked first. The helper is ended and waited for before the link goes,
        // and the environment is restored last.
        if (link && link->FHelperProcess.IsValid()) {
            link->FHelperProcess.Terminate(true);
            link->FHelperProcess.Wait(5000);
        }
        link.reset();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }

    // A red picture with a blue box in its middle (a quarter of each side), as ffmpeg writes it.
    QByteArray MakePicture(int AWidth, int AHeight, const QString &AExt)
    {
        const QString path = dir.filePath(QStringLiteral("p%1x%2.%3").arg(AWidth).arg(AHeight).arg(AExt));
        // Starting at 3/8 and covering 1/4 centres the box: for a width of 400 it begins at 150,
        // is 100 wide and ends at 250.
        const QString filter = QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=blue:t=fill")
                                   .arg(AWidth * 3 / 8).arg(AHeight * 3 / 8).arg(AWidth / 4).arg(AHeight / 4);
        const QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i",
                                  QStringLiteral("color=c=red:s=%1x%2").arg(AWidth).arg(AHeight),
                                  "-vf", filter, "-frames:v", "1", "-q:v", "2", path};
        EXPECT_EQ(vctest::runProgram("ffmpeg", args), 0);
        return vctest::readFile(path);
    }

    void Send(int32_t AId, int AWidth, int AHeight, const QByteArray &APicture)
    {
        const QByteArray req = vc::EncodePictureScaleRequest({uint32_t(AId), AWidth, AHeight, APicture});
        COPYDATASTRUCT cds;
        cds.dwData = vc::kPictureScaleKind;
        cds.cbData = DWORD(req.size());
        cds.lpData = req.constData();
        // SendMessage returns only after the receiver has handled the message, so the request and
        // the structure may live on this stack frame. A failed assertion here leaves Send only;
        // the test itself runs on.
        ASSERT_NE(SendMessage(link->FHelperWnd, WM_COPYDATA, link->FHelperProcessOurWndHandle,
                              LPARAM(intptr_t(&cds))),
                  -1);
    }

    TPicture Answer(int32_t AId)
    {
        // A timeout is recorded but does not stop the test. The lookup below then adds an empty
        // entry, whose file cannot be decoded, and the caller gets a picture without size.
        EXPECT_TRUE(vctest::waitUntil([&] { return answers.count(int64_t(AId)) != 0; }, 20000)) << AId;
        const QString path = dir.filePath(QStringLiteral("answer%1.bmp").arg(AId));
        EXPECT_TRUE(vctest::writeFile(path, answers[int64_t(AId)]));
        return ReadWithPil(path);
    }
};

// Where the blue box and its blurred edge may lie.
bool NearMiddle(const TPicture &APic, int AX, int AY)
{
    // Allows half of each side, twice what the box itself takes, to leave room for blur. In a
    // 100x100 answer that is 25 to 75 both ways.
    return std::abs(AX - APic.Width / 2) <= APic.Width / 4 && std::abs(AY - APic.Height / 2) <= APic.Height / 4;
}

// Rows (or columns) of the picture inside the bands; band pixels exact, the edge ±1 px.
struct TGeometry
{
    int SrcW, SrcH, DestW, DestH;
    int First, Last; // picture rows (landscape) or columns (portrait), inclusive
};

TEST_F(PictureService, ScalesIntoTheWantedSizeWithGreyBands)
{
    // The bands follow from keeping the aspect ratio: 400x200 into 100x100 becomes 100x50, which
    // leaves 25 rows above and below, so rows 25 to 74 hold the picture. Into 120x100 it becomes
    // 120x60, rows 20 to 79.
    const std::vector<TGeometry> cases = {
        {400, 200, 100, 100, 25, 74},
        {200, 400, 100, 100, 25, 74},
        {400, 200, 120, 100, 20, 79},
        {300, 300, 100, 100, 0, 99},
        {300, 300, 120, 90, 0, 0}, // square: stretched over all, no grey
    };
    int32_t id = 100;
    for (const QString ext : {"png", "jpg"}) {
        for (const TGeometry &g : cases) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2x%3 -> %4x%5").arg(ext).arg(g.SrcW).arg(g.SrcH).arg(g.DestW).arg(g.DestH)));
            // A new number for each case, because the answers of the whole test stay in one map
            // and an old one would satisfy the wait at once.
            ++id;
            Send(id, g.DestW, g.DestH, MakePicture(g.SrcW, g.SrcH, ext));
            const TPicture pic = Answer(id);
            ASSERT_EQ(pic.Format, "BMP");
            ASSERT_EQ(pic.Width, g.DestW);
            ASSERT_EQ(pic.Height, g.DestH);
            const bool square = g.SrcW == g.SrcH;
            const bool landscape = g.SrcW > g.SrcH;
            // JPEG changes colours by its lossy coding, so red gets far more room there than with
            // PNG.
            const int tolerance = ext == "jpg" ? 40 : 8;
            int greys = 0;
            for (int y = 0; y < pic.Height; ++y) {
                for (int x = 0; x < pic.Width; ++x) {
                    const TRgb c = pic.At(x, y);
                    if (c == Grey)
                        ++greys;
                    if (square)
                        continue;
                    const int pos = landscape ? y : x;
                    // Rows next to an edge may mix grey and red and are left unchecked. With a
                    // picture in 25 to 74, 0 to 23 and 76 to 99 must be exactly grey, 27 to 72
                    // must be red outside the middle, and 24 to 26 and 73 to 75 are free.
                    if (pos < g.First - 1 || pos > g.Last + 1) {
                        ASSERT_EQ(c, Grey) << x << "," << y;
                    } else if (pos > g.First + 1 && pos < g.Last - 1 && !NearMiddle(pic, x, y)) {
                        ASSERT_TRUE(Near(c, {255, 0, 0}, tolerance))
                            << x << "," << y << ": " << c.R << " " << c.G << " " << c.B;
                    }
                }
            }
            if (square) {
                EXPECT_EQ(greys, 0);
            }
            // The middle keeps the picture's blue box: the picture was scaled, not filled.
            const TRgb mid = pic.At(pic.Width / 2, pic.Height / 2);
            EXPECT_GT(mid.B, 150);
            EXPECT_LT(mid.R, 100);
        }
    }
}

TEST_F(PictureService, EveryRequestIsAnsweredWithItsOwnNumber)
{
    const QByteArray png = MakePicture(400, 200, "png");
    const QByteArray jpg = MakePicture(200, 400, "jpg");
    // Both requests are sent before either answer is awaited, and their sizes differ, so swapped
    // numbers would show. The negative one must come back sign-extended: as 4294967293 it would
    // not be found under -3.
    Send(7, 64, 48, png);
    Send(-3, 32, 32, jpg);
    const TPicture a = Answer(7);
    const TPicture b = Answer(-3);
    EXPECT_EQ(a.Width, 64);
    EXPECT_EQ(a.Height, 48);
    EXPECT_EQ(b.Width, 32);
    EXPECT_EQ(b.Height, 32);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(PictureService, APictureThatDoesNotDecodeIsAnsweredAllGrey)
{
    // Three ways to fail: no bytes, bytes of no picture format, and a PNG cut after 60 bytes,
    // which still has its signature and header.
    for (const QByteArray &garbage : {QByteArray(), QByteArray("not a picture at all"),
                                      MakePicture(40, 40, "png").left(60)}) {
        // Number 5 is used in each round; without this, Answer would return the previous round's
        // picture immediately.
        answers.clear();
        Send(5, 30, 20, garbage);
        const TPicture pic = Answer(5);
        ASSERT_EQ(pic.Width, 30);
        ASSERT_EQ(pic.Height, 20);
        for (int y = 0; y < pic.Height; ++y)
            for (int x = 0; x < pic.Width; ++x)
                ASSERT_EQ(pic.At(x, y), Grey) << x << "," << y;
    }
}

TEST_F(PictureService, AnnouncesItselfAgainWhenAsked)
{
    ASSERT_TRUE(PostMessage(link->FHelperWnd, WM_HELPER_ANNOUNCE_AGAIN, 0, 0));
    // SetUp has already seen the first announcement, so the second one brings the count to 2.
    EXPECT_TRUE(vctest::waitUntil([&] { return announcements == 2; }, 10000));
    // A request it cannot serve (no size, or far too big) is not answered, and it serves on.
    Send(1, 0, 10, MakePicture(10, 10, "png"));
    Send(2, 100000, 100000, MakePicture(10, 10, "png"));
    Send(3, 10, 10, MakePicture(10, 10, "png"));
    // Waiting for the last request gives the two before it their chance to be answered; only then
    // does their absence mean something. The checks use count because indexing the map would
    // create the entries.
    EXPECT_EQ(Answer(3).Width, 10);
    EXPECT_EQ(answers.count(1), 0u);
    EXPECT_EQ(answers.count(2), 0u);
    EXPECT_TRUE(link->CheckProcess());
}

} // namespace
