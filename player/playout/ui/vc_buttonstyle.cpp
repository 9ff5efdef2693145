/*
 * Turns a style folder into pictures, sizes and positions for a row of transport buttons. Init
 * comes first: it settles the resolution, the folder and the layout values that the other methods
 * read. LoadImages then fills the buttons from that folder, and AlignLeft or AlignCenter places
 * them, in part from the size of the normal picture, so the pictures must be loaded before the
 * layout. Buttons and names are parallel lists matched by index, and the surplus of the longer one
 * is ignored.
 */
#include "player/playout/ui/vc_buttonstyle.h"

#include "controls/subutton.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "playback/reporting.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {

const QString GSection = QStringLiteral("Style");

// Accepts the words true and false in any letter case; other text is read as a number, where
// nonzero means true. A missing key ends up with ADefault, passed on as 1 or 0.
bool ReadBool(const vc::TIniFile &AIni, const QString &AKey, bool ADefault)
{
    const QString v = AIni.ReadString(GSection, AKey, QString()).trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return AIni.ReadInteger(GSection, AKey, ADefault ? 1 : 0) != 0;
}

// A style name names one folder under "Style": nothing that leads elsewhere.
bool IsStyleName(const QString &AName)
{
    return !AName.isEmpty() && AName != u'.' && AName != QLatin1String("..") && !AName.contains(u'/') &&
           !AName.contains(u'\\');
}

bool IsModeButton(const QString &AName)
{
    return AName == QLatin1String("break") || AName == QLatin1String("shuffle") || AName == QLatin1String("repeat") ||
           AName == QLatin1String("repeatlist");
}

} // namespace

// Converts a length given for 96 dpi to the monitor's: 32 becomes 48 at 144 dpi.
int TButtonStyleLoader::Scale(int AValue) const { return vc::MulDiv(AValue, FDPI, 96); }

void TButtonStyleLoader::Init()
{
    VC_ASSERT_MAIN_THREAD();
    // A resolution found here is kept, so a later Init does not ask the monitor again.
    if (FDPI <= 0)
        FDPI = GetMonitorDPI();
    const QString styles = GetDataFolder() + QStringLiteral("Style/");
    const TProfileStd *prof = Profile();
    const QString name = prof ? prof->PlaybackButtonStyle : QString();
    FLDir = styles + name + u'/';
    // The name has to be checked as well as the folder: an empty name would lead to "Style//",
    // which exists as a directory.
    if (!IsStyleName(name) || !QFileInfo(FLDir).isDir())
        FLDir = styles + QStringLiteral("Minimal/");

    // Read before "2x/" is appended below, so both picture sets share the style.ini of the style's
    // main folder.
    const vc::TIniFile ini(FLDir + QStringLiteral("style.ini"));
    FSpacing = ini.ReadInteger(GSection, QStringLiteral("ButtonSpacing"), 1);
    FShiftCaption = ReadBool(ini, QStringLiteral("ShiftCaption"), true);
    FDefaultSize = ini.ReadInteger(GSection, QStringLiteral("DefaultSize"), -1);
    FPlaySize = ini.ReadInteger(GSection, QStringLiteral("PlaySize"), -1);
    FCenterAlign = ReadBool(ini, QStringLiteral("CenterAlign"), false);
    FScaleModeBtn = ini.ReadInteger(GSection, QStringLiteral("ScaleModeBtn"), 100);
    FModeBtnSpacing = ini.ReadInteger(GSection, QStringLiteral("ModeBtnSpacing"), 1);

    // Exactly 144 dpi gives 1.5 and still uses the normal pictures.
    FDoubleSizeImg = FDPI / 96.0 > 1.5 && QFileInfo(FLDir + QStringLiteral("2x")).isDir();
    if (FDoubleSizeImg)
        FLDir += QStringLiteral("2x/");
    // If DefaultSize is -1 too, the play button takes the size of its picture.
    if (FPlaySize == -1)
        FPlaySize = FDefaultSize;
    // Scaled once here, so AlignLeft adds it as it is; FModeBtnSpacing stays unscaled until
    // AlignCenter.
    FSpacing = Scale(FSpacing);
}

void TButtonStyleLoader::LoadPicture(const QString &AFile, TSuButton *AButton,
                                     void (TSuButton::*ASet)(const QPixmap &)) const
{
    const QString path = FLDir + AFile;
    // A style may leave pictures out; the setter is then not called for that state.
    if (!QFileInfo::exists(path))
        return;
    QImage img;
    if (!img.load(path))
        throw Exception(QStringLiteral("Cannot read %1").arg(path));
    (AButton->*ASet)(QPixmap::fromImage(img.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

void TButtonStyleLoader::LoadImages(const std::vector<TSuButton *> &A, const QStringList &N)
{
    VC_ASSERT_MAIN_THREAD();
    try {
        for (size_t i = 0; i < A.size() && i < size_t(N.size()); ++i) {
            TSuButton *b = A[i];
            const QString &n = N[qsizetype(i)];
            LoadPicture(n + QStringLiteral(".png"), b, &TSuButton::SetImg_Normal);
            LoadPicture(n + QStringLiteral("_1.png"), b, &TSuButton::SetImg_Over);
            LoadPicture(n + QStringLiteral("_2.png"), b, &TSuButton::SetImg_DownAndOver);
            if (b->CheckButton())
                LoadPicture(n + QStringLiteral("_3.png"), b, &TSuButton::SetImg_Down);
            b->update();
        }
    } catch (const Exception &) {
        // Buttons handled before the failure keep their new pictures; the rest are not reached.
        ReportPlaybackError(QStringLiteral("Unable to load UI image"));
    }
}

int TButtonStyleLoader::AlignLeft(int LeftPos, int Middle, const std::vector<TSuButton *> &A, const QStringList &N)
{
    const int k = FDoubleSizeImg ? 2 : 1;
    for (size_t i = 0; i < A.size() && i < size_t(N.size()); ++i) {
        TSuButton *b = A[i];
        const int s = N[qsizetype(i)] == QLatin1String("play") ? FPlaySize : FDefaultSize;
        int w, h;
        if (s == -1) {
            // Double-size pictures are halved after scaling: 64 pixels at 192 dpi become 128, then
            // 64.
            h = Scale(b->Img_Normal().height()) / k;
            w = Scale(b->Img_Normal().width()) / k;
        } else {
            // A size from style.ini is in 96 dpi units whichever picture set is loaded, so it is
            // not divided by k.
            w = h = Scale(s);
        }
        b->setGeometry(LeftPos, Middle - h / 2, w, h);
        LeftPos += w + FSpacing;
    }
    return LeftPos;
}

int TButtonStyleLoader::AlignCenter(const QRect &ARect, const std::vector<TSuButton *> &A, const QStringList &N,
                                    bool ASkipScale, bool ALeftAlign)
{
    const int k = FDoubleSizeImg ? 2 : 1;
    const size_t count = std::min(A.size(), size_t(N.size()));
    const int midY = ARect.height() / 2 + ARect.top();
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        TSuButton *b = A[i];
        if (!ASkipScale) {
            int h = Scale(b->Img_Normal().height()) / k;
            int w = Scale(b->Img_Normal().width()) / k;
            if (IsModeButton(N[qsizetype(i)])) {
                // ScaleModeBtn is a percentage: a width of 40 at 75 gives 30.
                w = int(vc::RoundHalfEven(w * double(FScaleModeBtn) / 100));
                h = int(vc::RoundHalfEven(h * double(FScaleModeBtn) / 100));
            }
            b->resize(w, h);
        }
        // Uses the button's actual width, which with ASkipScale is the one it already had.
        total += b->width();
    }
    // Centred within the rectangle, wherever it lies in the parent.
    int x = ALeftAlign ? ARect.left() : ARect.left() + ARect.width() / 2 - total / 2;
    const int gap = Scale(FModeBtnSpacing);
    for (size_t i = 0; i < count; ++i) {
        TSuButton *b = A[i];
        const QString &n = N[qsizetype(i)];
        // Mode buttons are set apart from their neighbours: the gap goes before a repeat button
        // and after break or shuffle, so shuffle followed directly by repeat gets it twice.
        if (n == QLatin1String("repeat") || n == QLatin1String("repeatlist"))
            x += gap;
        b->move(x, midY - b->height() / 2);
        x += b->width();
        if (n == QLatin1String("break") || n == QLatin1String("shuffle"))
            x += gap;
    }
    return 0;
}
