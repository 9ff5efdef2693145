#pragma once
// The report program's window (TForm7): the period, report kind, page orientation,
// columns, filters, options, sort, preview and exports; and its two small dialogs.
#include "logvista/lv_export.h"
#include "logvista/lv_program.h"
#include "logvista/lv_report.h"
#include "logvista/lv_settings.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class TSuAccListView;
class TSuDateTimePicker;

class TFiltersFrm : public QDialog
{
    Q_OBJECT
public:
    TFiltersFrm(TReportsIni *AIni, QWidget *AParent = nullptr);
    // OK: the choices go into the settings; Cancel leaves them.
    void accept() override;

    QRadioButton *rbAll;
    QRadioButton *rbSelect;
    QListWidget *lstTypes;
    QCheckBox *cbFN;
    QLineEdit *edFN;
    QCheckBox *cbTitle;
    QLineEdit *edTitle;

private:
    TReportsIni *FIni;
};

class TOptionsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsFrm(QWidget *AParent = nullptr);
    QCheckBox *cbPageNumbers;
    QCheckBox *cbSplitPages;
};

class TForm7 : public QWidget
{
    Q_OBJECT
public:
    // AIni and AProfile are the program's; the window reads and, on close, saves the settings.
    TForm7(TReportsIni *AIni, vc::lv::TReportProfile *AProfile, QWidget *AParent = nullptr);
    ~TForm7() override;

    // Shows the stored settings and the custom fields (the window's start).
    void LoadSettings();
    // The period's days and hours.
    void SetPeriod(const QDate &AFirst, const QDate &ALast, int AStartHour, int AEndHour);
    // Adds available row ARow to the selected fields; removes, moves the highlighted one.
    void AddField(int ARow);
    void RemoveField();
    void MoveField(int ADelta);
    // The request of what the window shows now.
    vc::lv::TReportRequest Request() const;
    // Builds the report and writes it as AKind to AFileName; false (and the reason) when not.
    bool ExportTo(vc::lv::TExportKind AKind, const QString &AFileName, QString *AError);
    void ApplyStyle(const QString &AName);
    // The hour pickers' format for the current locale: "H", or "h AP" with AM/PM.
    static QString HourFormat();

    int BaseFieldCount = vc::lv::BaseFieldCount;
    TSuAccListView *lvAvailable;
    TSuAccListView *lvSelected;
    TSuDateTimePicker *dtStart;
    TSuDateTimePicker *dtEnd;
    TSuDateTimePicker *tmStart;
    TSuDateTimePicker *tmEnd;
    QRadioButton *rbPlaycount;
    QRadioButton *rbList;
    QRadioButton *rbPortrait;
    QRadioButton *rbLandscape;
    QComboBox *cbSort;
    QComboBox *cbDirection;
    TOptionsFrm *Options;
    TFiltersFrm *FiltersDialog() const { return FFilters; }
    void OpenFilters();

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildControls();
    void TranslateCaptions();
    void ShowSelected();
    void SyncFields();
    void Preview();
    void Export(vc::lv::TExportKind AKind);
    vc::lv::TReport Build();

    TReportsIni *FIni;
    vc::lv::TReportProfile *FProfile;
    QList<vc::lv::TReportField> FAvailable;
    TFiltersFrm *FFilters = nullptr;
    QMenu *FExportMenu = nullptr;
    QMenu *FStyleMenu = nullptr;
    QPushButton *FExportButton = nullptr;
    QString FExportFolder; // where the export dialog opens
    QPushButton *FStyleButton = nullptr;
    QWidget *FFieldsBox = nullptr;
    QLabel *FAvailableLabel = nullptr;
    QLabel *FSelectedLabel = nullptr;
};
