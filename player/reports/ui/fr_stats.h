#pragma once
// The listener-statistics frame: a chart of listener counts over a chosen period (the last
// hour from the stream outputs' own minute samples, or 24 hours to 365 days from the
// statistics database), a table of the outputs refreshed every second, the total and peak
// listener counts (published for the rest of the player at each refresh) and a CSV export
// of the charted values. Main thread only.
//
//   auto *fr = new TStatsFr(parent);
//   fr->Init(GetLangFileName(), PlayerIni(), ApplyFormSettings);
//   fr->SetStatPeriodIdx(Profile()->StatPeriodIndex);
#include "core/uihelpers.h"
#include "player/broadcast/ui/frm_encoderedit.h"
#include "player/reports/dm_stats.h"

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TBroadcastSettings;
class TSuChart;

class TStatsFr : public QWidget
{
public:
    explicit TStatsFr(QWidget *AParent = nullptr);
    ~TStatsFr() override;

    static constexpr int PeriodCount = 8;

    void Init(const QString &ALangFile, TBroadcastSettings *ASettings, TEncoderFrmInit ASecondaryFormInit);
    int StatPeriodIdx() const { return FStatPeriodIdx; }
    // Outside the periods: the last hour.
    void SetStatPeriodIdx(int AValue);
    // With an event the OK button shows and runs it.
    void SetOnButtonClick(std::function<void()> AValue);
    // Generated points for showing the view; real data is not loaded again.
    void CreateFakeData();

    // The chart's work: apply the period, load its data, adjust the scale.
    void tmrUpdateChartTimer();
    // The table's work: rows, totals and the published listener counts.
    void tmrUpdateTableTimer();
    void Showindividualencoders1Click();
    void ListView1DblClick();
    // The CSV export of the charted values to a chosen file; false when nothing was
    // written (no series, or the file could not be written: the user was told).
    bool SaveCSV(const QString &AFileName);
    void btSaveClick();

    // The top of the scale for a largest value: 20 % headroom, a multiple of 25 above it.
    static int32_t ScaleFor(int32_t AMax);

    TSuChart *C = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QComboBox *cbStatPeriod = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btOK = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lbtotalpeak = nullptr;
    QWidget *Panel1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Showindividualencoders1 = nullptr;
    QTimer tmrUpdateTable;
    QTimer tmrUpdateChart;

    QDateTime StatFrom, StatTo;
    bool HourStats = false;
    TStatsResolution Resolution = TStatsResolution::srDay;
    QList<TStatsData> Stats;
    bool FFakeData = false;

    // The series colour of a line (the palette, then a fixed colour).
    static TColor SeriesColor(int ALineIdx);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void cbStatPeriodChange();
    void ApplyPeriod();
    void BuildLastHour();
    void AdjustScale();
    void SetChartColors();
    void FrameResize();

    std::function<void()> FOnButtonClick;
    int FStatPeriodIdx = 0;
    QString FLangFile;
    TBroadcastSettings *FSettings = nullptr;
    TEncoderFrmInit FSecondaryFormInit;
};
