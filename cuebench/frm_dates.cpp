/*
 * Builds the dates dialog and converts between its four lists and the date texts. Each list has a
 * blank first item, so an item's index is also its month or day number and 0 means unset. A change
 * of month refills the day list beside it to the length of that month. EditDates runs the whole
 * round: fill from the two texts, show, and write back only after OK.
 */
#include "cuebench/frm_dates.h"

#include "core/interfacestrings.h"
#include "cuebench/cb_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reads the two characters at AFrom; text that is too short or not a number gives 0, the blank
// item.
int NumberAt(const QString &AText, int AFrom)
{
    bool ok = false;
    const int v = AText.mid(AFrom, 2).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

using namespace vc::cuebench;

TDatesFrm::TDatesFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("DatesFrm"));
    setWindowTitle(QStringLiteral("Edit start and end dates"));
    cbStartMonth = Named(new QComboBox(this), "cbStartMonth");
    cbStartDay = Named(new QComboBox(this), "cbStartDay");
    cbEndMonth = Named(new QComboBox(this), "cbEndMonth");
    cbEndDay = Named(new QComboBox(this), "cbEndDay");
    auto *lbStart = Named(new QLabel(QStringLiteral("Start date"), this), "lbStart");
    auto *lbEnd = Named(new QLabel(QStringLiteral("End date"), this), "lbEnd");
    btnReset = Named(new QPushButton(QStringLiteral("Reset"), this), "btnReset");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *grid = new QGridLayout;
    grid->addWidget(lbStart, 0, 0);
    grid->addWidget(cbStartMonth, 0, 1);
    grid->addWidget(cbStartDay, 0, 2);
    grid->addWidget(lbEnd, 1, 0);
    grid->addWidget(cbEndMonth, 1, 1);
    grid->addWidget(cbEndDay, 1, 2);
    LayOutDialog(this, grid, btnReset, btnOK, btnCancel);

    // The day list follows its month through this signal; FillMonths blocks it and calls FillDays
    // itself.
    connect(cbStartMonth, &QComboBox::currentIndexChanged, this, [this] { FillDays(cbStartMonth, cbStartDay); });
    connect(cbEndMonth, &QComboBox::currentIndexChanged, this, [this] { FillDays(cbEndMonth, cbEndDay); });
    connect(btnReset, &QPushButton::clicked, this, &TDatesFrm::Reset);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs once the controls exist and have their names, by which the translation finds them.
    TranslateForm(this, QStringLiteral("Cuebench.Dates"), false);
    SetDefaultFormFont(this);
}

void TDatesFrm::FillDays(QComboBox *AMonth, QComboBox *ADay)
{
    const int keep = ADay->currentIndex();
    // A blank month is measured as January and so offers 31 days.
    const int month = std::max(1, AMonth->currentIndex());
    // 2000 is a leap year, so February keeps its 29th.
    const int days = QDate(2000, month, 1).daysInMonth();
    ADay->blockSignals(true);
    ADay->clear();
    ADay->addItem(QString());
    for (int d = 1; d <= days; ++d)
        ADay->addItem(QString::number(d));
    // A day the new month does not have leaves no day selected.
    ADay->setCurrentIndex(keep <= days ? keep : -1);
    ADay->blockSignals(false);
}

void TDatesFrm::FillMonths(QComboBox *AMonth, QComboBox *ADay, const QString &ADate)
{
    AMonth->blockSignals(true);
    AMonth->clear();
    AMonth->addItem(QString());
    const QLocale locale;
    for (int m = 1; m <= 12; ++m)
        AMonth->addItem(locale.monthName(m, QLocale::LongFormat));
    // In 2000-03-15 the month starts at character 5 and the day at 8; the year is not read.
    const int month = NumberAt(ADate, 5);
    AMonth->setCurrentIndex(month >= 0 && month <= 12 ? month : 0);
    AMonth->blockSignals(false);
    // Emptied first so that FillDays does not carry over the day of an earlier date.
    ADay->clear();
    FillDays(AMonth, ADay);
    const int day = NumberAt(ADate, 8);
    // count() includes the blank item: April has 31 items, so a day of 31 falls back to blank.
    ADay->setCurrentIndex(day >= 0 && day < ADay->count() ? day : 0);
}

void TDatesFrm::SetDates(const QString &AStart, const QString &AEnd)
{
    FillMonths(cbStartMonth, cbStartDay, AStart);
    FillMonths(cbEndMonth, cbEndDay, AEnd);
}

void TDatesFrm::Reset()
{
    // Each month comes before its day, since changing it refills the day list.
    for (QComboBox *c : {cbStartMonth, cbStartDay, cbEndMonth, cbEndDay})
        c->setCurrentIndex(0);
}

QString TDatesFrm::DateText(const QComboBox *AMonth, const QComboBox *ADay)
{
    // No selection counts as the empty item.
    const int m = std::max(0, AMonth->currentIndex());
    const int d = std::max(0, ADay->currentIndex());
    // March and 7 give 2000-03-07; a blank list gives 00.
    return QStringLiteral("2000-%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

QString TDatesFrm::StartDate() const
{
    return DateText(cbStartMonth, cbStartDay);
}

QString TDatesFrm::EndDate() const
{
    return DateText(cbEndMonth, cbEndDay);
}

bool EditDates(QWidget *AParent, QString &AStart, QString &AEnd)
{
    TDatesFrm f(AParent);
    f.SetDates(AStart, AEnd);
    if (f.exec() != QDialog::Accepted)
        return false;
    AStart = f.StartDate();
    AEnd = f.EndDate();
    return true;
}
