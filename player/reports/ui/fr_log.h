#pragma once
// The log view: the main log's entries as rows of a tree, filtered by kind and file type.
// Every view registers in one list and follows the main log's notifications; a view
// showing the newest row keeps following new rows, one scrolled up stays where it is.
//
//   auto *fr = new TLogFr(parent);   // the program's main log
//   fr->Init(false);
//   fr->SetFilter(vc::TReportFilter::rfErrors);
//
// Main thread only, like the main log.
#include "controls/suvirtualtree.h"
#include "player/reports/vc_mainlog.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class TLogFr;
class TProfileStd;

namespace vc {

// What the log view reaches of the panels: pre-listening and the track editor on a file,
// showing a playlist item, the column chooser. The program's composition sets them; an
// unset one hides its menu item (the column chooser) or does nothing.
struct TLogViewHooks
{
    std::function<void(const QString &AFileName)> Prelisten;
    std::function<void(const QString &AFileName)> LaunchCuebench;
    std::function<void(int32_t AItemId)> ShowPlaylistItem;
    std::function<void(QTreeView *ATree)> ShowColumns;
};
TLogViewHooks &LogViewHooks();

// A stored filter; one the view does not know shows everything.
TReportFilter ReportFilterOf(int AValue);

// The rows of a view: references to the main log's entries, which it does not own.
class TLogRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    bool setHeaderData(int ASection, Qt::Orientation AOrientation, const QVariant &AValue, int ARole) override;

    const TMainLogEntry *Entry(int ARow) const;
    void Append(const TMainLogEntry *AEntry);
    void Reset(std::vector<const TMainLogEntry *> ARows);

private:
    std::vector<const TMainLogEntry *> FRows;
    QString FTitles[4] = {QStringLiteral("Time"), QStringLiteral("Date"), QStringLiteral("Title"),
                          QStringLiteral("File name")};
};

} // namespace vc

using TProcessLogFrameCallback = std::function<void(TLogFr *AFrame)>;

class TLogFr : public QWidget
{
    Q_OBJECT
public:
    // ALog: the main log it shows (the program's by default).
    explicit TLogFr(QWidget *AOwner = nullptr, TMainLog *ALog = MainLog());
    ~TLogFr() override;

    static void ProcessAllFrames(const TProcessLogFrameCallback &ACallback);

    void Init(bool NoTr);
    void DoUpdateListView(bool AAddOnly);
    void BeforeAdd();
    void AfterAdd();
    void ScrollToLast();
    vc::TReportFilter Filter() const { return FFilter; }
    void SetFilter(vc::TReportFilter Value);
    int FileType() const { return FFileType; }
    void SetFileType(int Value);
    bool MatchesFileType(const QString &AFileName) const;
    // As the main window's log view: its columns, filter and file type in the profile
    // (Col_Report, MainLogFilter, MainLogFileType).
    void SaveMainOptions(TProfileStd &AProfile) const;
    void RestoreMainOptions(const TProfileStd &AProfile);
    void FindText(const QString &AText, bool ADown);
    void TranslateFrame();

    // The entry of the first selected row; null without a selection.
    const TMainLogEntry *SelectedEntry() const;
    // The row the last search found; none before or after a miss and after a refill.
    std::optional<int> FindPos() const { return FFindPos; }

    TVirtualTreeLog *lvReport = nullptr;
    vc::TLogRowsModel *Rows = nullptr;
    QMenu *LogMenu = nullptr;
    QMenu *pmReportHeader = nullptr;
    QAction *Copy1 = nullptr;
    QMenu *Filterlogentries1 = nullptr;
    QAction *All1 = nullptr;
    QAction *Tracks1 = nullptr;
    QAction *Errors1 = nullptr;
    QAction *Scheduler1 = nullptr;
    QMenu *ShowFiletypes1 = nullptr;
    QAction *Showplaylistentry1 = nullptr;
    QAction *Openfilelocation1 = nullptr;
    QAction *Cuebench2 = nullptr;
    QAction *Columns1 = nullptr;
    QLabel *sAll = nullptr;
    QLabel *sMusic = nullptr;

    // Menu and row handlers.
    void LogMenuPopup();
    void Copy1Click();
    void All1Click(QAction *AItem);
    void OnFileTypeClick(int ATag);
    void Showplaylistentry1Click();
    void Openfilelocation1Click();
    void Cuebench2Click();
    void Columns1Click();
    void lvReportDblClick();

    // The find dialog (Ctrl+F in the view): "Find Next" searches in the chosen direction,
    // downwards at first; closing it gives the focus back to the main window.
    void ShowFindDialog();
    void FindDialog1Find();
    void FindDialog1Close();
    QDialog *FindDialog1 = nullptr;
    QLineEdit *FindText1 = nullptr;
    QRadioButton *FindDown1 = nullptr;

private:
    void BuildMenus();

    QPointer<TMainLog> FLog;
    QString FFindPrevText;
    std::optional<int> FFindPos;
    bool FCurrentStyleSystem = true;
    bool FScroll = false;
    vc::TReportFilter FFilter = vc::TReportFilter::rfAll;
    int FFileType = -1;
    QActionGroup *FFilterGroup = nullptr;
};
