#pragma once
// The advertisement list: the profile's advertisements, those with a display group under
// one node per group, sorted by a column with the collection order as the tie-break.
#include "core/uihelpers.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

class TAdTrackPar;
class TSpotwrightIni;

namespace vc::sw {

struct TAdNode
{
    TAdTrackPar *Ad = nullptr; // none for a group node
    int Index = -1;            // position in AdTracks; -1 for a group node
    QString GroupName;         // group nodes only
    TAdNode *Parent = nullptr;
    std::vector<std::unique_ptr<TAdNode>> Children;
    bool IsGroup() const { return Ad == nullptr; }
};

// The text colour of an advertisement's row at the station time ANow (later rules win):
// ended grey, not yet started blue, a missing track red, inactive light grey. ADefault is
// the style's item text colour.
QColor AdTextColor(const TAdTrackPar &AAd, const QDateTime &ANow, bool ADark, const QColor &ADefault);
// The start and end moments of an advertisement (the end counts to the end of its hour).
QDateTime AdStartMoment(const TAdTrackPar &AAd);
QDateTime AdEndMoment(const TAdTrackPar &AAd);
// Sorting: below zero when A comes first for an ascending sort of AColumn.
int CompareAdNodes(const TAdNode &A, const TAdNode &B, int AColumn, bool ADescending);
// The non-empty groups of every advertisement, once each (any case), sorted.
QStringList GetGroupNames(const TSpotwrightIni &ASettings);

// A drop of advertisements on a node of the list: on a group they join it (their places
// stay); on an advertisement they take its group and move to its place in the collection.
// At most 500 are moved. False with the reason when one of them is no longer there.
bool DropAdsOnNode(TSpotwrightIni &ASettings, const QList<TAdTrackPar *> &ADragged, const TAdNode &ATarget,
                   QString *AError = nullptr);

// The list's rows are at least the text height of "Xy" plus 8 scaled pixels high.
class TAdsListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};

class TAdsListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TAdsListModel(QObject *AParent = nullptr);
    static constexpr int kColumns = 8;

    // Every node again from the collection; MinimizedGroups loses names that no longer
    // name a group. Sorted by the settings' column and direction.
    void Rebuild(TSpotwrightIni *ASettings);
    void Sort(int AColumn, bool ADescending);
    // The header's left click: new column ascending, ascending turns descending, a
    // descending sort leaves the column (-1) and keeps the direction.
    static void NextSort(int AClicked, int &AColumn, int &ADirection);

    TAdNode *Node(const QModelIndex &AIndex) const;
    QModelIndex IndexOf(const TAdNode *ANode, int AColumn = 0) const;
    QModelIndex IndexOfAd(int AAdIndex) const;
    const std::vector<std::unique_ptr<TAdNode>> &Roots() const { return FRoots; }
    QString CellText(const TAdNode &ANode, int AColumn) const;
    QStringList ColumnTitles;
    QColor DefaultTextColor;
    bool Dark = false;

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &AChild) const override;
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
    int RowOf(const TAdNode *ANode) const;
    std::vector<std::unique_ptr<TAdNode>> FRoots;
    TSpotwrightIni *FSettings = nullptr;
};

} // namespace vc::sw
