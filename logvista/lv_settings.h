#pragma once
// The report program's stored choices ("reports.ini" in the data folder, with its ".bak").
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TReportsIni : public QObject
{
    Q_OBJECT
    // The selected fields: a standard field by its number, custom field k as -(k+1).
    Q_PROPERTY(QStringList Fields MEMBER Fields)
    Q_PROPERTY(int SortDirection MEMBER SortDirection)
    Q_PROPERTY(int SortField MEMBER SortField)
    Q_PROPERTY(int PageOrientation MEMBER PageOrientation)
    Q_PROPERTY(int ReportType MEMBER ReportType)
    Q_PROPERTY(bool PageNumber MEMBER PageNumber)
    Q_PROPERTY(bool SplitPages MEMBER SplitPages)
    Q_PROPERTY(int FilterFileTypesT MEMBER FilterFileTypesT)
    Q_PROPERTY(QString FilterFileTypes MEMBER FilterFileTypes)
    Q_PROPERTY(bool FilterFN MEMBER FilterFN)
    Q_PROPERTY(bool FilterTitle MEMBER FilterTitle)
    Q_PROPERTY(QString FilterFNS MEMBER FilterFNS)
    Q_PROPERTY(QString FilterTitleS MEMBER FilterTitleS)
    Q_PROPERTY(QString Style MEMBER Style)
    Q_CLASSINFO("default:SortDirection", "0")
    Q_CLASSINFO("default:SortField", "0")
    Q_CLASSINFO("default:PageOrientation", "0")
    Q_CLASSINFO("default:ReportType", "0")
    Q_CLASSINFO("default:PageNumber", "True")
    Q_CLASSINFO("default:SplitPages", "True")
    Q_CLASSINFO("default:FilterFileTypesT", "0")
    Q_CLASSINFO("default:FilterFN", "False")
    Q_CLASSINFO("default:FilterTitle", "False")

public:
    explicit TReportsIni(QObject *AParent = nullptr);

    QStringList Fields;
    int SortDirection = 0;   // 0 ascending, 1 descending
    int SortField = 0;       // 0 no sort, n standard field n-1
    int PageOrientation = 0; // 1 landscape
    int ReportType = 0;      // 0 play counts, 1 list
    bool PageNumber = true;
    bool SplitPages = true;
    int FilterFileTypesT = 0; // 1 only the selected types
    QString FilterFileTypes;  // one Id a line; an empty first line is "Music"
    bool FilterFN = false;
    bool FilterTitle = false;
    QString FilterFNS;
    QString FilterTitleS;
    QString Style;

    QList<int> FieldNumbers() const;
    void SetFieldNumbers(const QList<int> &ANumbers);

    // "reports.ini" of the data folder.
    static QString FileName();
    // The settings store's load protocol; what cannot be read leaves the defaults.
    void Read(const QString &AFileName = FileName());
    // Writes the file whole and refreshes its ".bak"; false (and AError) on failure.
    bool Save(QString *AError, const QString &AFileName = FileName());
};
