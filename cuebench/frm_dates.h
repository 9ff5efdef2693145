#pragma once
// The dates dialog: a track's yearly start and end dates, month and day each. Only month
// and day matter; the texts it writes are "2000-mm-dd", "00" for an empty month or day
// (which the date-range test reads as unset).
#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

class TDatesFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDatesFrm(QWidget *AParent = nullptr);

    // Fills the lists from two "yyyy-mm-dd" texts.
    void SetDates(const QString &AStart, const QString &AEnd);
    // The texts OK writes.
    QString StartDate() const;
    QString EndDate() const;
    // Empties all four lists.
    void Reset();

    QComboBox *cbStartMonth, *cbStartDay, *cbEndMonth, *cbEndDay;
    QPushButton *btnReset, *btnOK, *btnCancel;

private:
    void FillMonths(QComboBox *AMonth, QComboBox *ADay, const QString &ADate);
    static void FillDays(QComboBox *AMonth, QComboBox *ADay);
    static QString DateText(const QComboBox *AMonth, const QComboBox *ADay);
};

// Shows the dialog modally on the two texts; OK writes them back and answers true.
bool EditDates(QWidget *AParent, QString &AStart, QString &AEnd);
