/*
 * Works out which events start on a given day by testing them against every second of it, then
 * shows the starts as bars over a time axis or exports them as CSV. The analysis runs on the main
 * thread in short slices driven by a timer, on copies of the events, and each slice continues from
 * the stored second. Found starts refer to these copies by index. Painting builds a map of
 * rectangles once from the finished list, and the mouse lookup searches the same map. If an event
 * of the result has since been deleted, the result is marked stale and painted blank.
 */
#include "player/scheduler/vc_eventoverview.h"

#include "audio/funcs_bass.h"
#include "core/colortag.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "playback/m3u.h"
#include "playback/titlemacros.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace vc {

namespace {
constexpr int SecondsPerDay = 86400;
// How long one slice of the analysis may hold the main thread before it yields.
constexpr int SliceBudgetMs = 40;
constexpr int ProgressIntervalMs = 200;
constexpr int MinBarMinutes = 5;
constexpr int FoundAgainSeconds = 5;

constexpr TColor GPalette[TEventOverview::PaletteSize] = {
    0x3366CC, 0xDC3912, 0xFF9900, 0x109618, 0x990099, 0x3B3EAC, 0x0099C6, 0xDD4477, 0x66AA00, 0xB82E2E,
    0x316395, 0x994499, 0x22AA99, 0xAAAA11, 0x6633CC, 0xE67300, 0x8B0707, 0x329262, 0x5574A6, 0x3B3EAC};

QString CsvField(const QString &S)
{
    // Line breaks are quoted too, so that a reader keeps the line whole.
    if (!S.contains(QLatin1Char(',')) && !S.contains(QLatin1Char('"')) && !S.contains(QLatin1Char('\r')) &&
        !S.contains(QLatin1Char('\n')))
        return S;
    // Quotes inside the field are doubled, so a "b" becomes "a ""b""".
    QString q = S;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

TColor TEventOverview::PaletteColor(int AIndex)
{
    // The second modulo brings negative indexes into range: -1 gives the last colour, and
    // PaletteSize gives the first again.
    return GPalette[((AIndex % PaletteSize) + PaletteSize) % PaletteSize];
}

TEventOverview::TFilter TEventOverview::TFilter::FromProfile()
{
    TFilter f;
    if (const TProfileStd *p = Profile()) {
        f.IsFilterName = p->EOIsFilterName;
        f.FilterName = p->EOFilterName;
        f.IsFilterAction = p->EOIsFilterAction;
        f.FilterAction = p->EOFilterAction;
        f.GroupsType = p->EOFilterGroupsType;
        f.Groups = p->EOFilterGroups;
    }
    return f;
}

TEventOverview::TEventOverview()
{
    FSliceTimer.setSingleShot(true);
    // With interval 0 the next slice runs when control returns to the event loop, so input and
    // painting get their turn in between. The timer fires once, and RunSlice starts it again while
    // work remains.
    FSliceTimer.setInterval(0);
    QObject::connect(&FSliceTimer, &QTimer::timeout, this, [this] { RunSlice(); });
}

TEventOverview::~TEventOverview() = default;

bool TEventOverview::DoProcessDay(TDateTime ADate)
{
    VC_ASSERT_MAIN_THREAD();
    // A run in progress is not disturbed; the caller learns from false that nothing was started.
    if (!FDone)
        return false;
    FStop = false;
    FDone = false;
    FLastDate = ADate;
    FDay = std::floor(ADate);
    FEventLst.clear();
    FHoverItem = -1;
    OnProgressBegin();
    NeedRepaint();

    // Copies, so that nothing the analysis holds can be freed under it between slices.
    FFilter = TFilter::FromProfile();
    FCopies.clear();
    TScheduleList &list = ScheduleList();
    for (int i = 0; i < list.Count(); ++i) {
        auto c = std::make_unique<TSchedule>();
        // The cast copies just the TScheduleFields part; the rest of the copy stays as newly
        // constructed.
        static_cast<TScheduleFields &>(*c) = *list.At(i);
        c->TestStart = 0;
        c->TestColor = PaletteColor(i);
        c->TestDuration = 0;
        c->TestIdx = -1;
        c->TestFilterPass = -1;
        FCopies.push_back(std::move(c));
    }
    // Starting at -5 lets an event be found at second 0, since 0 - (-5) is 5 and no longer below
    // the limit.
    FStartSec.assign(FCopies.size(), -FoundAgainSeconds);
    // Needs 64 bits: 25000 events already make 2160000000 steps, more than a 32-bit int holds.
    FProgressMax = int64_t(FCopies.size()) * SecondsPerDay;
    FProgressCur = 0;
    FNextRow = 0;
    FSecond = 0;
    FLastProgressUpdate.start();
    FSliceTimer.start();
    return true;
}

void TEventOverview::RunSlice()
{
    QElapsedTimer budget;
    budget.start();
    const int n = int(FCopies.size());
    while (FSecond < SecondsPerDay && !FStop) {
        const int s = FSecond;
        const TDateTime t = FDay + double(s) / SecondsPerDay;
        for (int i = 0; i < n && !FStop; ++i) {
            TSchedule &e = *FCopies[size_t(i)];
            if (!EventPassesFilter(e))
                continue;
            // A start is not found again in the rest of its due window.
            if (s - FStartSec[size_t(i)] < FoundAgainSeconds)
                continue;
            if (CheckEventTime(e, t)) {
                FStartSec[size_t(i)] = s;
                AddEventItem(i, t);
                // An event gets its row at its first start and keeps it, so all its bars share one
                // height and rows follow the order of first starts.
                if (e.TestIdx == -1)
                    e.TestIdx = FNextRow++;
            }
        }
        ++FSecond;
        FProgressCur += n;
        // The clock is looked at after every 64 simulated seconds, not after each one. A slice can
        // therefore run past its budget by the time those 64 seconds take.
        if ((FSecond & 63) == 0 || FSecond == SecondsPerDay) {
            DoProgress();
            if (budget.elapsed() >= SliceBudgetMs)
                break;
        }
    }
    // A stop request also ends in Finish, which leaves the starts found so far as the result.
    if (FSecond >= SecondsPerDay || FStop)
        Finish();
    else
        FSliceTimer.start();
}

void TEventOverview::Finish()
{
    // Stale when an event of the result went while the day was analysed.
    const QSet<QString> live = LiveIds();
    FNeedProcess = std::any_of(FEventLst.begin(), FEventLst.end(),
                               [&](const TEventLstItem &AItem) { return !live.contains(AItem.Id); });
    FDone = true;
    OnProgressEnd();
}

void TEventOverview::DoProgress()
{
    if (FLastProgressUpdate.elapsed() < ProgressIntervalMs)
        return;
    FLastProgressUpdate.start();
    OnProgress();
}

QSet<QString> TEventOverview::LiveIds() const
{
    QSet<QString> ids;
    TScheduleList &list = ScheduleList();
    ids.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        ids.insert(list.At(i)->Id);
    return ids;
}

// All active filters must match, ignoring case. An active name or action filter with empty text
// lets nothing through. The group must equal one of the tab-separated names as a whole, after its
// colour tag is removed, so an event without a group fails that filter.
bool TEventOverview::PassesFilter(const TSchedule &AEvent, const TFilter &AFilter)
{
    const QLocale loc;
    bool r = true;
    if (AFilter.IsFilterName)
        r = !AFilter.FilterName.isEmpty() && loc.toLower(AEvent.TaskName).contains(loc.toLower(AFilter.FilterName));
    if (AFilter.IsFilterAction)
        r = r && !AFilter.FilterAction.isEmpty() &&
            loc.toLower(AEvent.FileName).contains(loc.toLower(AFilter.FilterAction));
    if (r && AFilter.GroupsType == 1) {
        QString g = AEvent.GroupName;
        ExtractColorTag(g);
        const QStringList names = AFilter.Groups.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        r = !g.isEmpty() && names.contains(g, Qt::CaseInsensitive);
    }
    return r;
}

bool TEventOverview::EventPassesFilter(TSchedule &AEvent)
{
    if (AEvent.TestFilterPass == 0 || AEvent.TestFilterPass == 1)
        return AEvent.TestFilterPass == 1;
    AEvent.TestFilterPass = PassesFilter(AEvent, FFilter) ? 1 : 0;
    return AEvent.TestFilterPass == 1;
}

int TEventOverview::EstimateDuration(const QString &AAction, TDateTime ATime)
{
    QString action = AAction;
    action.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = action.split(QLatin1Char('\n'));
    double minutes = 0;
    // An action of two or more lines is not measured and ends up with the minimum of 5 minutes, as
    // does a single line that is neither a playlist nor a supported file.
    if (lines.size() < 2) {
        const QString first = ExpandDateMacros(lines.value(0), false, false, ATime);
        if (IsM3UFile(first))
            minutes = GetM3UDuration(first) / 60.0;
        else {
            const QString ext = QFileInfo(first).suffix();
            if (!ext.isEmpty() && IsSupportedExtension(QLatin1Char('.') + ext))
                minutes = double(GetMediaDuration(first, 0)) / 60000.0;
        }
    }
    // Halves to even, as the default rounding mode does.
    const int r = int(std::nearbyint(minutes));
    return std::max(r, MinBarMinutes);
}

int TEventOverview::GetItemDuration(TSchedule &AEvent, TDateTime ATime)
{
    // Measuring may open a file, so it happens at the event's first start and later starts reuse
    // the value. An estimate is at least 5, which makes 0 a clear sign for "not measured".
    if (AEvent.TestDuration > 0)
        return AEvent.TestDuration;
    AEvent.TestDuration = EstimateDuration(AEvent.FileName, ATime);
    return AEvent.TestDuration;
}

void TEventOverview::AddEventItem(int ACopy, TDateTime ATime)
{
    TSchedule &e = *FCopies[size_t(ACopy)];
    e.TestStart = ATime;
    TEventLstItem item;
    item.Id = e.Id;
    item.Time = ATime;
    item.Duration = GetItemDuration(e, ATime);
    item.Copy = ACopy;
    FEventLst.push_back(std::move(item));
}

void TEventOverview::BuildPaintMap(int AWidth, int AHeight)
{
    if (FPaintMap)
        return;
    const int h = ScaleByDPI(6);
    // Long bars come first, so shorter ones are painted over them and stay visible. Equal lengths
    // are ordered by time, then by row, which gives the same picture each time.
    std::stable_sort(FEventLst.begin(), FEventLst.end(), [this](const TEventLstItem &A, const TEventLstItem &B) {
        if (A.Duration != B.Duration)
            return A.Duration > B.Duration;
        if (A.Time != B.Time)
            return A.Time < B.Time;
        return CopyOf(A).TestIdx < CopyOf(B).TestIdx;
    });
    FPaintMap = std::make_unique<std::vector<TPaintMapItem>>();
    FPaintMap->reserve(FEventLst.size());
    const double p = double(AWidth) / 1440.0;
    const QSet<QString> live = LiveIds();
    for (const TEventLstItem &item : FEventLst) {
        if (!live.contains(item.Id)) {
            // The map stays incomplete here; the mark makes the next PaintTo leave the area blank.
            FNeedProcess = true;
            break;
        }
        const TSchedule &e = CopyOf(item);
        // Minutes since midnight times pixels per minute: at a width of 720, p is 0.5, so a start
        // at 06:00 lies at 180 and a 60-minute bar ends at 210.
        const double x1 = EventFrac(item.Time) * 1440.0 * p;
        const double x2 = x1 + item.Duration * p;
        const double right = AWidth - 1;
        TPaintMapItem m;
        // Each row begins a step lower, but no lower than two thirds of the height: 200 of 300
        // pixels, so late rows still show a bar. A bar that runs past midnight is cut at the right
        // edge.
        m.R = QRectF(QPointF(std::min(x1, right), std::min(e.TestIdx * h, (2 * AHeight) / 3)),
                     QPointF(std::min(x2, right), AHeight - 1));
        m.C = e.TestColor;
        m.E = item;
        FPaintMap->push_back(std::move(m));
    }
}

void TEventOverview::PaintTo(QPainter &APainter, const QRect &ARect)
{
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setRenderHint(QPainter::TextAntialiasing, true);
    APainter.fillRect(ARect, Qt::white);
    if (FNeedProcess || !FDone) {
        APainter.restore();
        return;
    }
    const int a = QFontMetrics(APainter.font()).height() + ScaleByDPI(5);
    BuildPaintMap(ARect.width(), ARect.height() - a);
    // Map and axis coordinates count from the rectangle's corner, and FindEventXY compares against
    // the same ones.
    APainter.translate(ARect.topLeft());
    for (const TPaintMapItem &m : *FPaintMap) {
        APainter.setPen(QPen(Qt::black, 1));
        APainter.setBrush(TColorToQColor(m.C));
        APainter.drawRect(m.R);
    }
    // Drawn after all bars so that no neighbour covers the outline. The range check matters
    // because the map can be shorter than the one the index came from.
    if (FHoverItem >= 0 && FHoverItem < int(FPaintMap->size())) {
        APainter.setPen(QPen(Qt::black, 2));
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect((*FPaintMap)[size_t(FHoverItem)].R);
    }
    DrawTimeAxis(APainter, 0, ARect.height() - a, ARect.width());
    APainter.restore();
}

void TEventOverview::DrawTimeAxis(QPainter &APainter, int X0, int Y, int AWidth)
{
    APainter.setPen(QPen(Qt::black, 1));
    APainter.setBrush(Qt::white);
    const QFontMetrics fm(APainter.font());
    const double p = double(AWidth) / 1440.0;
    // Least distance between two labels. If it is 40 and the width 480, an hour takes 20 pixels,
    // so every second hour is labelled while each hour up to the break gets a tick.
    const int g = fm.horizontalAdvance(QStringLiteral("00:00")) + ScaleByDPI(4);
    const int k = ScaleByDPI(4);
    int last = -AWidth;
    for (int n = 0; n < 24; ++n) {
        const int x = int(X0 + n * 60 * p);
        if (x - last >= g) {
            APainter.drawText(QRect(x, Y + k, g * 2, fm.height() + k), Qt::AlignLeft | Qt::AlignTop,
                              QStringLiteral("%1:00").arg(n, 2, 10, QLatin1Char('0')));
            last = x;
        }
        APainter.drawLine(x, Y, x, Y + k);
        if (x >= AWidth - g)
            break;
    }
}

TEventOverview::TEventLstItem TEventOverview::FindEventXY(int X, int Y, int &AIdx)
{
    AIdx = -1;
    if (!FPaintMap)
        return {};
    // Searched from the end, because later entries are painted on top and the visible bar should
    // be the one found.
    for (int i = int(FPaintMap->size()) - 1; i >= 0; --i) {
        const TPaintMapItem &m = (*FPaintMap)[size_t(i)];
        if (X < m.R.left() || X > m.R.right() || Y < m.R.top() || Y > m.R.bottom())
            continue;
        if (!LiveIds().contains(m.E.Id)) {
            FNeedProcess = true;
            return {};
        }
        AIdx = i;
        return m.E;
    }
    return {};
}

QString TEventOverview::GetEventDisplayName(const TSchedule &E) const
{
    // The qualifier picks the free function; without it the name would refer to this method.
    QString s = vc::GetEventDisplayName(E, false);
    if (!E.TaskName.isEmpty()) {
        QString a = E.FileName;
        a.replace(QLatin1String("\r\n"), QLatin1String(" / "));
        a.replace(QLatin1Char('\n'), QLatin1String(" / "));
        s += QStringLiteral(" (") + a + QLatin1Char(')');
    }
    return s;
}

QString TEventOverview::ActionToSingleLine(const QString &AText)
{
    QString s = AText;
    // The pair goes first, otherwise one Windows line break would turn into two separators.
    s.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    s.replace(QLatin1Char('\r'), QLatin1String(" / "));
    s.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return s;
}

QString TEventOverview::TimeText(TDateTime ATime)
{
    // Counted from midnight, not through the zone's rules: the analysis' seconds are
    // wall-clock seconds.
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::llround(EventFrac(ATime) * 86400000.0)) % 86400000);
    const QLocale loc;
    return loc.toString(t, LongTimeFormat(loc));
}

bool TEventOverview::ExportCSV(const QString &AFileName)
{
    std::stable_sort(FEventLst.begin(), FEventLst.end(),
                     [](const TEventLstItem &A, const TEventLstItem &B) { return A.Time < B.Time; });
    NeedRepaint(); // the paint map's indexes follow the list's order
    QString text = QStringLiteral("Name,Start time,Action\r\n");
    for (const TEventLstItem &item : FEventLst) {
        const TSchedule &e = CopyOf(item);
        text += CsvField(GetEventDisplayName(e)) + QLatin1Char(',') +
                CsvField(TimeText(item.Time)) + QLatin1Char(',') +
                CsvField(ActionToSingleLine(e.FileName)) + QStringLiteral("\r\n");
    }
    // QSaveFile replaces the target at commit, so a failed open or write leaves an existing file
    // as it was.
    QSaveFile f(AFileName);
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        MyMessageBox(f.errorString(), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace vc
