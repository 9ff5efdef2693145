/*
 * Works out the main window's sizes and positions and builds its tree of splitters, tab strips and
 * pages. The free functions are mostly plain arithmetic on pixels and DPI, with a few for the logo
 * picture and for rights. TMainLayout creates the widgets under the parent it is given, registers
 * the work zones 0, 1 and 3 with the host and unregisters them when destroyed. Accepted splitter
 * sizes are stored on each splitter as the "vcSizes" property; the drag handler and the Apply
 * methods share it, and a refused drag is undone from it.
 */
#include "player/mainwindow/vc_layout.h"

#include "controls/supagecontrol.h"
#include "core/settingsstore.h"
#include "player/mainwindow/vc_tabstrip.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vc {

// Multiplies before dividing and drops the fraction toward zero: 47 at 120 DPI is 5640 / 96 = 58,
// and -1 at 144 DPI stays -1.
int ScaleByDPI(int N, int ADpi)
{
    return N * ADpi / 96;
}

bool CanMoveWorkZoneSplitter(int ARightAreaWidth, int AOldColumnWidth, int ANewColumnWidth, int ASplitterWidth,
                             int AMinSize)
{
    // The right is checked before any sizes, so without it even narrowing is refused.
    if (!UAC::HasPerm(ucMoveUI, false))
        return false;
    // Narrowing the column always leaves the playlist room.
    if (ANewColumnWidth <= AOldColumnWidth)
        return true;
    // The playlist must keep strictly more than AMinSize. With an area of 1000, a splitter of 3
    // and a minimum of 200, a column of 796 leaves 201 and passes; 797 leaves 200 and is refused.
    return AMinSize < ARightAreaWidth - ANewColumnWidth - ASplitterWidth;
}

// At 144 DPI with the left panel this gives 1192 by 855.
QSize MainWindowMinimumSize(bool ALeftPanel, int ADpi)
{
    return ALeftPanel ? QSize(ScaleByDPI(795, ADpi), ScaleByDPI(570, ADpi))
                      : QSize(ScaleByDPI(453, ADpi), ScaleByDPI(370, ADpi));
}

QPoint RestoredWindowPosition(const QSize &AWindow, int AFormLeft, int AFormTop, const QRect &AWorkArea,
                              int ADesktopWidth)
{
    // Only two negative values mean "centre it". A single negative one is used as a position, as
    // on a monitor left of the main one.
    if (AFormLeft < 0 && AFormTop < 0) {
        const int l = AWorkArea.width() / 2 - AWindow.width() / 2;
        const int t = AWorkArea.height() / 2 - AWindow.height() / 2;
        // A window larger than the work area would get a negative offset; it is placed at the
        // area's top left corner instead. An 800 by 600 window in a 1920 by 1040 area is offset by
        // 560 and 220.
        return {AWorkArea.left() + std::max(l, 0), AWorkArea.top() + std::max(t, 0)};
    }
    QPoint p(AFormLeft, AFormTop);
    // Fewer than 20 pixels would be visible at the right edge, too little to grab, so the window
    // moves to the work area's left edge at the same height.
    if (p.x() > ADesktopWidth - 20)
        p.setX(AWorkArea.left());
    return p;
}

int FitLeftPanelWidth(int AContentWidth, int AClientWidth, int ALeftWidth, int ADpi)
{
    const int excess = AContentWidth - AClientWidth;
    const int minw = ScaleByDPI(200, ADpi);
    // A panel already at or below the minimum is returned as it is, not widened to it.
    if (excess <= 0 || ALeftWidth <= minw)
        return ALeftWidth;
    // Takes the whole overflow from the left panel, down to the minimum. At 96 DPI, content 1100
    // in a client width of 1000 with a panel of 260 would give 160, so 200 is returned.
    return std::max(ALeftWidth - excess, minw);
}

// Inverse of NowPlayingProportions. The two proportions must not add up to more than 1, or
// NowPlaying comes out negative.
TNowPlayingWidths NowPlayingWidths(int AFreeWidth, double AProp0, double AProp1)
{
    TNowPlayingWidths r;
    r.LastTrack = int(std::trunc(AFreeWidth * AProp0));
    r.NextTrack = int(std::trunc(AFreeWidth * AProp1));
    // Takes the remainder, so truncation never leaves a gap: 1001 with 0.25 and 0.25 splits into
    // 250, 250 and 501.
    r.NowPlaying = AFreeWidth - r.LastTrack - r.NextTrack;
    return r;
}

// Fills in the common measures first; the cases then override what differs. A style without a
// case, such as 2, keeps the common values.
TTopPanelStyle TopPanelStyle(int AStyle, int AIntroCountdownFont, int ADpi)
{
    const auto px = [ADpi](int N) { return ScaleByDPI(N, ADpi); };
    TTopPanelStyle s;
    s.BarHeight = px(47);
    s.BarTop = px(17);
    s.LogoWidth = px(73);
    s.ClockTop = px(3);
    s.HourTop = px(22);
    s.RemainingOffset = px(-1);
    s.IntroFontHeight = px(AIntroCountdownFont);
    switch (AStyle) {
    case -2:
        s.PanelShown = false;
        s.HideIntro = true;
        break;
    // This style brings its own PanelHeight, while styles 0 and 1 set SizeFromCounters instead.
    case -1:
        s.HideIntro = true;
        s.LabelsShown = false;
        s.BarHeight = px(30);
        s.BarTop = px(5);
        s.ClockTop = px(4);
        s.PanelHeight = px(46);
        break;
    case 0:
        s.SizeFromCounters = true;
        break;
    case 1:
        s.BarHeight = px(82);
        s.LogoWidth = px(125);
        s.BarTop = px(25);
        s.CaptionTop = px(4);
        s.RemainingOffset = px(1);
        // The 6 is added before scaling, so the extra height grows with the DPI too.
        s.IntroFontHeight = px(AIntroCountdownFont + 6);
        s.SizeFromCounters = true;
        break;
    default:
        break;
    }
    return s;
}

TCountersHeights CountersHeights(int ATextHeight, int AStyle, int ADpi)
{
    // Style 1 needs more room around the text. At 96 DPI a text height of 30 gives 144 and 33 for
    // style 1, and 96 and 33 for the others.
    return {ATextHeight + ScaleByDPI(AStyle == 1 ? 114 : 66, ADpi), ATextHeight + ScaleByDPI(3, ADpi)};
}

std::pair<int, int> LargeClockTops(int AH, int AC, int ADpi)
{
    // Centres two items of height AC on the quarter and three-quarter lines of AH, each moved 3
    // scaled pixels toward the middle. AH 80 and AC 30 at 96 DPI give the tops 8 and 42.
    return {AH / 4 + ScaleByDPI(3, ADpi) - AC / 2, 3 * AH / 4 - AC / 2 - ScaleByDPI(3, ADpi)};
}

std::pair<double, double> NowPlayingProportions(int AFreeWidth, int ALastWidth, int ANextWidth)
{
    // A width of 0, as before the first layout, divides by 1 instead of by zero.
    const double w = AFreeWidth == 0 ? 1.0 : double(AFreeWidth);
    return {ALastWidth / w, ANextWidth / w};
}

QPixmap BuiltInLogo()
{
    // Matches the unscaled default LogoWidth in TopPanelStyle; the picture itself is not scaled by
    // DPI.
    QPixmap pm(73, 73);
    pm.fill(QColor(0x1e, 0x3a, 0x5f));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(44);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return pm;
}

// Falls back to the built-in logo in every failure. ACustomPath is also an output: it is cleared
// when the file cannot be opened but kept when the contents cannot be read as a picture. Only the
// second case sets AError, which may be null.
QPixmap LoadLogoPicture(QString &ACustomPath, QString *AError)
{
    if (ACustomPath.isEmpty())
        return BuiltInLogo();
    QFile f(ACustomPath);
    if (!f.open(QIODevice::ReadOnly)) {
        ACustomPath.clear();
        return BuiltInLogo();
    }
    QPixmap pm;
    if (!pm.loadFromData(f.readAll())) {
        if (AError)
            *AError = QStringLiteral("Unable to read the logo picture: ") + ACustomPath;
        return BuiltInLogo();
    }
    return pm;
}

// On success ACopy holds the path of the copy; on failure only AError is set. The copy is named
// "logo" plus the last suffix, so "my.pic.png" becomes "logo.png".
bool CopyLogoToDataFolder(const QString &AChosen, const QString &ADataFolder, QString &ACopy, QString &AError)
{
    const QFileInfo src(AChosen);
    if (!src.isFile()) {
        AError = QStringLiteral("File not found: ") + AChosen;
        return false;
    }
    QString folder = ADataFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString dest = folder + QStringLiteral("logo") + (src.suffix().isEmpty() ? QString() : QLatin1Char('.') + src.suffix());
    // The copy chosen again: removing it first would lose the picture.
    if (QFileInfo(dest).exists() && QFileInfo(dest).canonicalFilePath() == src.canonicalFilePath()) {
        ACopy = dest;
        return true;
    }
    QFile in(AChosen);
    if (!in.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("Unable to copy ") + AChosen;
        return false;
    }
    // Written beside the old copy and renamed over it: a failed write keeps the old one.
    try {
        WriteFileAtomically(dest, in.readAll());
    } catch (const std::exception &) {
        AError = QStringLiteral("Unable to write ") + dest;
        return false;
    }
    ACopy = dest;
    return true;
}

QString ScreenReaderQuestion()
{
    return QStringLiteral("Enabling this option improves accessibility for screen reader software like JAWS, NVDA, "
                          "Narrator. Enable screen reader accessibility? ");
}

QString ScreenReaderResult(bool AEnabled)
{
    return QStringLiteral("Screen reader mode") + QLatin1Char(' ') +
           (AEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled")) + QStringLiteral(". ") +
           QStringLiteral("Please restart Vellacast.");
}

void ConnectRightsToggle(QAction *AItem, TUACPerm ARight, std::function<void(bool)> AApply)
{
    AItem->setCheckable(true);
    // Uses triggered, which a setChecked from code does not emit, so AApply runs for user actions
    // only.
    QObject::connect(AItem, &QAction::triggered, AItem, [ARight, AApply = std::move(AApply)](bool ATick) {
        // The tick has toggled already; without the right it stays so and nothing changes.
        if (!UAC::HasPerm(ARight, true))
            return;
        AApply(ATick);
    });
}

// ---- TMainLayout ---------------------------------------------------------------------------

namespace {

// A strip over its pages in one column.
QWidget *ZoneColumn(QWidget *AParent, TrkSmartTabs *&AStrip, TSuPageControl2 *&APages, const char *AStripName,
                    const char *APagesName)
{
    // With a splitter as parent the new widget becomes its next pane, so the order of the calls
    // decides the order of the panes.
    auto *w = new QWidget(AParent);
    auto *lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    AStrip = new TrkSmartTabs(w);
    AStrip->setObjectName(QLatin1String(AStripName));
    APages = new TSuPageControl2(w);
    APages->setObjectName(QLatin1String(APagesName));
    lay->addWidget(AStrip);
    // The stretch gives the pages all the height the strip does not need.
    lay->addWidget(APages, 1);
    return w;
}

} // namespace

TMainLayout::TMainLayout(QWidget *AParent, IZoneHost &AHost) : Menus(AHost, AParent)
{
    Splitter2 = new QSplitter(Qt::Horizontal, AParent);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));

    // Created before splz12, which makes it pane 0 of Splitter2; ApplySizes relies on that order.
    pnLeft = new QWidget(Splitter2);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    // The same 200 that FitLeftPanelWidth stops at, here for 96 DPI.
    pnLeft->setMinimumWidth(ScaleByDPI(200, 96));
    auto *left = new QSplitter(Qt::Vertical, pnLeft);
    left->setObjectName(QStringLiteral("Splitter1"));
    auto *leftLay = new QVBoxLayout(pnLeft);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(left);

    pnControl = new QWidget(left);
    pnControl->setObjectName(QStringLiteral("pnControl"));
    pnControl->setMinimumHeight(ScaleByDPI(250, 96));
    auto *ctlLay = new QVBoxLayout(pnControl);
    ctlLay->setContentsMargins(0, 0, 0, 0);
    ctlLay->setSpacing(0);
    rkSmartTabs2 = new TrkSmartTabs(pnControl);
    rkSmartTabs2->setObjectName(QStringLiteral("rkSmartTabs2"));
    rkSmartTabs2->FixedTabs = 4;
    auto *fixed = new QStackedWidget(pnControl);
    fixed->setObjectName(QStringLiteral("PageControl1"));
    const char *fixedNames[][2] = {
        {"File Explorer", "TabSheet1"}, {"Search", "TabSheet2"}, {"Schedule", "TabSheet4"}, {"FX", "pnDSP"}};
    QWidget **named[] = {&TabSheet1, &TabSheet2, &TabSheet4, &pnDSP};
    // Tabs and pages are added in step, so the index of a fixed tab is also the index of its page.
    // The showFixed callback below depends on this.
    for (int i = 0; i < 4; ++i) {
        rkSmartTabs2->addTab(QLatin1String(fixedNames[i][0]));
        auto *page = new QWidget(fixed);
        page->setObjectName(QLatin1String(fixedNames[i][1]));
        page->setAccessibleName(QLatin1String(fixedNames[i][0]));
        // The panel a page holds fills it.
        auto *pageLay = new QVBoxLayout(page);
        pageLay->setContentsMargins(0, 0, 0, 0);
        fixed->addWidget(page);
        if (named[i])
            *named[i] = page;
    }
    PageControl1 = fixed;
    pcZoneL = new TSuPageControl2(pnControl);
    pcZoneL->setObjectName(QStringLiteral("pcZoneL"));
    // Shares the space under the strip with the fixed pages, which take all of it while this is
    // hidden.
    pcZoneL->hide();
    ctlLay->addWidget(rkSmartTabs2);
    ctlLay->addWidget(fixed, 1);
    ctlLay->addWidget(pcZoneL, 1);

    // The log area: the main log and the overlay players.
    auto *logArea = new QWidget(left);
    auto *logLay = new QVBoxLayout(logArea);
    logLay->setContentsMargins(0, 0, 0, 0);
    logLay->setSpacing(0);
    rkSmartTabs5 = new TrkSmartTabs(logArea);
    rkSmartTabs5->setObjectName(QStringLiteral("rkSmartTabs5"));
    rkSmartTabs5->addTab(QStringLiteral("Log"));
    MainLogFr = new QWidget(logArea);
    MainLogFr->setObjectName(QStringLiteral("MainLogFr"));
    pcOverlay = new TSuPageControl2(logArea);
    pcOverlay->setObjectName(QStringLiteral("pcOverlay"));
    // A jingle's or an overlay's player keeps its whole height: the log area grows for it.
    pcOverlay->SetMinimumFromPage(true);
    pcOverlay->hide();
    logLay->addWidget(rkSmartTabs5);
    logLay->addWidget(MainLogFr, 1);
    logLay->addWidget(pcOverlay, 1);

    // The right area: the window's playlist area, then the work-zone column.
    splz12 = new QSplitter(Qt::Horizontal, Splitter2);
    splz12->setObjectName(QStringLiteral("splz12"));
    // The playlist area shares its grid with the VU column at its right.
    gpCenter = new QWidget(splz12);
    gpCenter->setObjectName(QStringLiteral("gpCenter"));
    auto *grid = new QHBoxLayout(gpCenter);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    pnRight = new QWidget(gpCenter);
    // The object name differs from the member name, so a lookup by name has to use "Panel8".
    pnRight->setObjectName(QStringLiteral("Panel8"));
    grid->addWidget(pnRight, 1);
    pnVUColumn = new QWidget(gpCenter);
    pnVUColumn->setObjectName(QStringLiteral("pnVUColumn"));
    auto *vu = new QVBoxLayout(pnVUColumn);
    vu->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(pnVUColumn);
    ShowVUColumn(false, 96);
    pnFileInfo = new QWidget(pnRight);
    pnFileInfo->setObjectName(QStringLiteral("pnFileInfo"));
    auto *info = new QVBoxLayout(pnFileInfo);
    info->setContentsMargins(0, 0, 0, 0);
    pnlZ2 = new QWidget(splz12);
    pnlZ2->setObjectName(QStringLiteral("pnlZ2"));
    auto *colLay = new QVBoxLayout(pnlZ2);
    colLay->setContentsMargins(0, 0, 0, 0);
    splz23 = new QSplitter(Qt::Vertical, pnlZ2);
    splz23->setObjectName(QStringLiteral("splz23"));
    colLay->addWidget(splz23);
    // The strip and the pages are returned through the reference arguments. Zone 0's column is
    // created first to be the upper pane, with zone 1 below it.
    ZoneColumn(splz23, rkSmartTabs3, pcZone2, "rkSmartTabs3", "pcZone2")->setObjectName(QStringLiteral("Panel14"));
    pnlZ3 = ZoneColumn(splz23, rkSmartTabs4, pcZone3, "rkSmartTabs4", "pcZone3");
    pnlZ3->setObjectName(QStringLiteral("pnlZ3"));
    // A resized window changes the playlist area and zone 0; the left panel, the column and
    // zone 1 keep their sizes.
    splz12->setStretchFactor(0, 1);
    splz12->setStretchFactor(1, 0);
    splz23->setStretchFactor(0, 1);
    splz23->setStretchFactor(1, 0);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    // Splitters move only for a user who may change the layout; the work-zone column keeps
    // the playlist area's minimum.
    for (QSplitter *s : {Splitter2, left, splz23, splz12})
        QObject::connect(s, &QSplitter::splitterMoved, s, [this, s](int, int) {
            // One flag for all four splitters: moves reported while sizes are being put back are
            // ignored, so the handler cannot answer itself.
            static thread_local bool GBack = false;
            if (GBack)
                return;
            // The splitter has already moved when this runs, so the column's present width is the
            // new one and "vcSizes" still holds the old.
            const bool ok = s == splz12 ? WorkZoneSplitterMoveAllowed(pnlZ2->width())
                                        : UAC::HasPerm(ucMoveUI, false);
            if (ok) {
                // Stored only for accepted moves, which makes it the state a refused move returns
                // to.
                s->setProperty("vcSizes", QVariant::fromValue(s->sizes()));
                return;
            }
            const QList<int> back = s->property("vcSizes").value<QList<int>>();
            // With nothing stored there are no sizes to go back to.
            if (back.isEmpty())
                return;
            GBack = true;
            s->setSizes(back);
            GBack = false;
        });

    struct ZoneParts
    {
        TrkSmartTabs *Strip;
        TSuPageControl2 *Pages;
    };
    // The destructor clears these same zone numbers, so a zone added here has to be added there.
    const std::pair<int, ZoneParts> zones[] = {
        {0, {rkSmartTabs3, pcZone2}}, {1, {rkSmartTabs4, pcZone3}}, {3, {rkSmartTabs2, pcZoneL}}};
    for (const auto &[z, parts] : zones) {
        SetWorkZone(z, {parts.Strip, nullptr, parts.Pages}, AHost);
        // Only zone 3 mixes fixed pages with its own tabs; the others pass a null widget and an
        // empty callback.
        QWidget *fixedPages = z == 3 ? PageControl1 : nullptr;
        std::function<void(int)> showFixed;
        if (z == 3)
            showFixed = [fixed](int AIndex) { fixed->setCurrentIndex(AIndex); };
        FEvents[z] = std::make_unique<TWorkZoneEvents>(AHost, z, *parts.Strip, *parts.Pages, fixedPages, showFixed);
        // All three zones share the menus of Menus, which is built in the initialiser list and so
        // exists by now.
        FEvents[z]->AddMenu = Menus.pmAddPlaylist2;
        FEvents[z]->TabMenu = Menus.pmZone2Control;
    }
    FLogEvents = std::make_unique<TLogStripEvents>(*rkSmartTabs5, *pcOverlay, *MainLogFr);
}

TMainLayout::~TMainLayout()
{
    // Removes the registrations that point at this layout's strips and pages. The widgets are not
    // deleted here; they belong to the parent widget.
    for (int z : {0, 1, 3})
        ClearWorkZone(z);
}

void TMainLayout::ApplyWorkZones(int AWorkZones)
{
    // 1 hides the column, 2 shows it with zone 0 alone, 3 adds zone 1. The column contains pnlZ3,
    // so hiding it hides both zones.
    pnlZ2->setVisible(AWorkZones >= 2);
    pnlZ3->setVisible(AWorkZones == 3);
}

void TMainLayout::ApplySizes(int ALeftWidth, int AControlHeight)
{
    QList<int> s = Splitter2->sizes();
    if (s.size() == 2) {
        const int total = s[0] + s[1];
        // The left panel takes its width out of the current total: 260 of 1200 leaves 940 for the
        // right area.
        s[0] = ALeftWidth;
        s[1] = std::max(total - ALeftWidth, 0);
        Splitter2->setSizes(s);
        // Read back after setSizes because the splitter may adjust the request to its panes'
        // minimum sizes.
        Splitter2->setProperty("vcSizes", QVariant::fromValue(Splitter2->sizes()));
    }
    pnLeft->resize(ALeftWidth, pnLeft->height());
    pnControl->resize(pnControl->width(), AControlHeight);
}

// The second pane of ASplitter takes ASize, the first the rest.
static void SetSecondPaneSize(QSplitter *ASplitter, int ASize)
{
    QList<int> s = ASplitter->sizes();
    // A size of 0 or less leaves the panes as they are.
    if (s.size() != 2 || ASize <= 0)
        return;
    const int total = s[0] + s[1];
    s[1] = ASize;
    s[0] = std::max(total - ASize, 0);
    ASplitter->setSizes(s);
    // Makes the applied sizes the ones a refused drag returns to. For splz12 they are also the old
    // width that WorkZoneSplitterMoveAllowed compares with.
    ASplitter->setProperty("vcSizes", QVariant::fromValue(ASplitter->sizes()));
}

void TMainLayout::ApplyZoneSizes(int AColumnWidth, int AZone1Height)
{
    SetSecondPaneSize(splz12, AColumnWidth);
    // The column lays zone 0 and zone 1 out at its new width before zone 1 takes its height.
    if (pnlZ2->layout())
        pnlZ2->layout()->activate();
    SetSecondPaneSize(splz23, AZone1Height);
}

void TMainLayout::ApplySplitterLook(const QColor &AColor, int ADpi)
{
    // The handles take the colour themselves: a style sheet on a splitter would reach every
    // panel inside it and override the colours those panels set on their own widgets.
    for (QSplitter *s : {Splitter2, splz12, splz23, pnLeft->findChild<QSplitter *>(QStringLiteral("Splitter1"))})
        if (s) {
            // "Splitter1" has no member of its own, which is why the loop looks it up by name and
            // tests for null.
            s->setHandleWidth(ScaleByDPI(3, ADpi));
            for (int i = 0; i < s->count(); ++i) {
                QSplitterHandle *h = s->handle(i);
                QPalette pal = h->palette();
                pal.setColor(QPalette::Window, AColor);
                h->setPalette(pal);
                // A widget does not paint its Window colour by itself; without this the new
                // palette would not show.
                h->setAutoFillBackground(true);
            }
        }
    // The width limit is set for the strips of zones 0 and 1 only.
    for (TrkSmartTabs *t : {rkSmartTabs3, rkSmartTabs4})
        t->MaxTabWidth = ScaleByDPI(120, ADpi);
}

void TMainLayout::ShowVUColumn(bool AShow, int ADpi)
{
    // The width goes to 0 together with the hiding, so the column takes nothing from the playlist
    // area. Shown at 144 DPI it is 75 wide.
    pnVUColumn->setFixedWidth(AShow ? ScaleByDPI(50, ADpi) : 0);
    pnVUColumn->setVisible(AShow);
}

bool TMainLayout::WorkZoneSplitterMoveAllowed(int ANewColumnWidth) const
{
    const QList<int> old = splz12->property("vcSizes").value<QList<int>>();
    // Without stored sizes the old width equals the new one, which counts as not widening, so only
    // the user's right decides.
    const int oldWidth = old.size() == 2 ? old[1] : ANewColumnWidth;
    return CanMoveWorkZoneSplitter(splz12->width(), oldWidth, ANewColumnWidth, splz12->handleWidth());
}

} // namespace vc
