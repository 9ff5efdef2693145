/*
 * Turns the advertisement collection into a two-level tree for a view and holds the rules for its
 * colours, order and drops. Rebuild makes fresh nodes from the settings' collection, with grouped
 * advertisements as children of a group node, then calls Sort, which orders them through
 * CompareAdNodes. A model index carries a raw pointer to its node, and Node, IndexOf and RowOf
 * translate between indexes and the tree that FRoots owns. Nodes hold plain pointers and positions
 * taken from the collection, so after a change there, such as one made by DropAdsOnNode, the tree
 * matches again only after another Rebuild.
 */
#include "spotwright/ui/sw_adslist.h"

#include "core/datafolder.h"
#include "spotwright/sw_settings.h"

#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QMap>
#include <algorithm>

namespace vc::sw {

namespace {

// Day numbers count from 30 December 1899, so 45292 is 1 January 2024. The result is midnight in
// local time.
QDateTime DayStart(qint64 ADay) { return QDateTime(QDate(1899, 12, 30).addDays(ADay), QTime(0, 0)); }

// Takes the difference as 64 bits, so a large one cannot change its sign by being narrowed to int.
int Sign(qint64 AValue) { return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0); }

int CompareText(const QString &A, const QString &B) { return Sign(A.compare(B, Qt::CaseInsensitive)); }

} // namespace

QDateTime AdStartMoment(const TAdTrackPar &AAd) { return DayStart(AAd.Start).addSecs(qint64(AAd.StartH) * 3600); }

QDateTime AdEndMoment(const TAdTrackPar &AAd)
{
    // An EndH of 17 gives 17:59:59 on the end day.
    return DayStart(AAd.End2).addSecs(qint64(AAd.EndH) * 3600 + 59 * 60 + 59);
}

QColor AdTextColor(const TAdTrackPar &AAd, const QDateTime &ANow, bool ADark, const QColor &ADefault)
{
    // Rebuilt from its bare date and time, the station's clock reading counts as local time, as
    // the results of AdStartMoment and AdEndMoment do. The comparisons below then go by clock
    // readings and not by time zone offsets.
    const QDateTime now(ANow.date(), ANow.time());
    QColor c = ADefault;
    if (AAd.IsEnd && AdEndMoment(AAd) < now)
        c = QColor(128, 128, 128);
    if (AAd.IsStart && AdStartMoment(AAd) > now)
        c = ADark ? QColor(0, 162, 232) : QColor(0, 0, 255);
    // An advertisement without files counts as missing too, and of several files one absent is
    // enough. The disk is asked for each file on every call, which the model makes whenever a view
    // wants a text colour.
    bool missing = AAd.AltTracks.isEmpty();
    for (const QString &f : AAd.AltTracks)
        if (!QFileInfo(f).isFile())
            missing = true;
    if (missing)
        c = QColor(255, 0, 0);
    if (!AAd.Active)
        c = QColor(200, 200, 200);
    return c;
}

int CompareAdNodes(const TAdNode &A, const TAdNode &B, int AColumn, bool ADescending)
{
    // Sort reverses its test for a descending order, and flip cancels that for groups: in both
    // directions they stand below the ungrouped advertisements, with their names ascending. For a
    // group A and an advertisement B the result is 1 ascending and -1 descending, and Sort reads
    // both as A coming later.
    const int flip = ADescending ? -1 : 1;
    if (A.IsGroup() && B.IsGroup())
        return flip * Sign(QString::localeAwareCompare(A.GroupName.toLower(), B.GroupName.toLower()));
    if (A.IsGroup())
        return flip;
    if (B.IsGroup())
        return -flip;
    const TAdTrackPar &a = *A.Ad, &b = *B.Ad;
    int r = 0;
    switch (AColumn) {
    case 0: r = CompareText(a.DisplayName, b.DisplayName); break;
    // A missing date counts as day 0, so undated advertisements come before those with a
    // present-day date in an ascending sort.
    case 1: r = Sign((a.IsStart ? a.Start : 0) - (b.IsStart ? b.Start : 0)); break;
    case 2: r = Sign((a.IsEnd ? a.End2 : 0) - (b.IsEnd ? b.End2 : 0)); break;
    case 3: r = Sign(a.Priority - b.Priority); break;
    case 4: r = Sign(a.AltTracks.size() - b.AltTracks.size()); break;
    case 5: r = CompareText(a.AType, b.AType); break;
    case 6: r = CompareText(a.Comment, b.Comment); break;
    default: break;
    }
    // Columns without a case, such as 7 and the -1 that NextSort gives, are decided by the
    // collection position alone. In a descending sort this tie-break runs backwards too.
    return r != 0 ? r : Sign(A.Index - B.Index);
}

QStringList GetGroupNames(const TSpotwrightIni &ASettings)
{
    QMap<QString, QString> groups; // lower case to the first spelling
    const TAdTracks *tracks = ASettings.GetAdTracks();
    for (int i = 0; i < tracks->Count(); ++i) {
        const QString &g = tracks->GetItem(i)->GetValue()->DisplayGroup;
        if (!g.isEmpty() && !groups.contains(g.toLower()))
            groups.insert(g.toLower(), g);
    }
    // QMap keeps its keys in order, so the groups News, ads and NEWS come out as ads, News.
    return groups.values();
}

bool DropAdsOnNode(TSpotwrightIni &ASettings, const QList<TAdTrackPar *> &ADragged, const TAdNode &ATarget,
                   QString *AError)
{
    if (ADragged.size() > 500)
        return true;
    QString group;
    int dest = -1;
    if (ATarget.IsGroup())
        group = ATarget.GroupName;
    else {
        // A target at the top level has no parent and gives an empty name, so advertisements
        // dropped on it leave their groups.
        group = ATarget.Parent ? ATarget.Parent->GroupName : QString();
        dest = ASettings.GetAdTracks()->IndexOf(ATarget.Ad);
    }
    for (int i = int(ADragged.size()) - 1; i >= 0; --i)
        ADragged.at(i)->DisplayGroup = group;
    // There is no place to move to when the target is a group or its advertisement is not in the
    // collection; the new group is then the whole result.
    if (dest < 0)
        return true;
    TAdTracks *tracks = ASettings.GetAdTracks();
    for (TAdTrackPar *a : ADragged) {
        // Looked up anew for each advertisement, since the moves before it may have shifted its
        // position.
        const int at = tracks->IndexOf(a);
        if (at < 0) {
            if (AError)
                *AError = QStringLiteral("Event does not exist in the list.");
            // The groups assigned above and the moves already made stay in effect on this return.
            return false;
        }
        tracks->GetItem(at)->SetIndex(std::min(dest, tracks->Count() - 1));
    }
    return true;
}

QSize TAdsListDelegate::sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // Raises a height that falls short; a taller one from the base class stays.
    s.setHeight(std::max(s.height(), AOption.fontMetrics.boundingRect(QStringLiteral("Xy")).height() + ScaleByDPI(8)));
    return s;
}

// ---- model ---------------------------------------------------------------------------------

TAdsListModel::TAdsListModel(QObject *AParent) : QAbstractItemModel(AParent)
{
    // The order must match the column numbers in CompareAdNodes and CellText, and the count must
    // match kColumns.
    ColumnTitles = {QStringLiteral("Name"),     QStringLiteral("Start Date"), QStringLiteral("End Date"),
                    QStringLiteral("Priority"), QStringLiteral("Tracks"),     QStringLiteral("Type"),
                    QStringLiteral("Comment"),  QStringLiteral("#")};
}

void TAdsListModel::Rebuild(TSpotwrightIni *ASettings)
{
    // The reset makes views drop their indexes, as FRoots.clear frees the nodes these point to. A
    // TAdNode pointer kept outside the model dangles after this.
    beginResetModel();
    FSettings = ASettings;
    FRoots.clear();
    // Maps the lower-case name to its node, so Jingles and JINGLES share one group under the
    // spelling met first. The raw pointers stay good while FRoots grows, as moving a unique_ptr
    // does not move its node.
    QMap<QString, TAdNode *> groups;
    TAdTracks *tracks = ASettings->GetAdTracks();
    for (int i = 0; i < tracks->Count(); ++i) {
        TAdTrackPar *ad = tracks->GetItem(i)->GetValue();
        TAdNode *parent = nullptr;
        if (!ad->DisplayGroup.isEmpty()) {
            const QString key = ad->DisplayGroup.toLower();
            parent = groups.value(key);
            if (!parent) {
                auto g = std::make_unique<TAdNode>();
                g->GroupName = ad->DisplayGroup;
                parent = g.get();
                groups.insert(key, parent);
                FRoots.push_back(std::move(g));
            }
        }
        auto n = std::make_unique<TAdNode>();
        n->Ad = ad;
        n->Index = i;
        n->Parent = parent;
        (parent ? parent->Children : FRoots).push_back(std::move(n));
    }
    // Walked from the end, so that removeAt does not shift entries still to be looked at.
    QStringList minimized = ASettings->GetMinimizedGroups();
    for (int i = minimized.size() - 1; i >= 0; --i)
        if (!groups.contains(minimized.at(i).toLower()))
            minimized.removeAt(i);
    ASettings->SetMinimizedGroups(minimized);
    endResetModel();
    // Comes after the reset has ended, since Sort announces a layout change of its own.
    Sort(ASettings->SortColumn, ASettings->SortDirection != 0);
}

void TAdsListModel::Sort(int AColumn, bool ADescending)
{
    emit layoutAboutToBeChanged();
    // Persistent indexes, in which views keep such things as the selection, hold rows that are
    // wrong once the vectors are reordered. The node and column of each are noted here and IndexOf
    // finds the new row after the sort; before and after must match entry for entry.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TAdNode *, int>> where;
    for (const QModelIndex &i : before)
        where.emplace_back(Node(i), i.column());
    const auto less = [&](const std::unique_ptr<TAdNode> &A, const std::unique_ptr<TAdNode> &B) {
        const int r = CompareAdNodes(*A, *B, AColumn, ADescending);
        // Testing r > 0 instead of negating the ascending answer keeps equal nodes unordered, as
        // stable_sort requires.
        return ADescending ? r > 0 : r < 0;
    };
    std::stable_sort(FRoots.begin(), FRoots.end(), less);
    for (auto &r : FRoots)
        std::stable_sort(r->Children.begin(), r->Children.end(), less);
    QModelIndexList after;
    for (const auto &[node, col] : where)
        after << IndexOf(node, col);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TAdsListModel::NextSort(int AClicked, int &AColumn, int &ADirection)
{
    // With column 0 sorted, clicks on column 2 give (2, 0), then (2, 1), then (-1, 1), and a
    // fourth gives (2, 0) again.
    if (AClicked != AColumn) {
        AColumn = AClicked;
        ADirection = 0;
    } else if (ADirection == 0)
        ADirection = 1;
    else
        AColumn = -1;
}

TAdNode *TAdsListModel::Node(const QModelIndex &AIndex) const
{
    // Null stands for the invisible root, which index takes as the FRoots level.
    return AIndex.isValid() ? static_cast<TAdNode *>(AIndex.internalPointer()) : nullptr;
}

int TAdsListModel::RowOf(const TAdNode *ANode) const
{
    // A linear search among the siblings, so the row is right after a sort without being stored.
    // The "#" column, the row stripes and parent all pay for it.
    const auto &list = ANode->Parent ? ANode->Parent->Children : FRoots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == ANode)
            return int(i);
    return -1;
}

QModelIndex TAdsListModel::IndexOf(const TAdNode *ANode, int AColumn) const
{
    if (!ANode)
        return {};
    const int row = RowOf(ANode);
    return row < 0 ? QModelIndex() : createIndex(row, AColumn, const_cast<TAdNode *>(ANode));
}

QModelIndex TAdsListModel::IndexOfAd(int AAdIndex) const
{
    for (const auto &r : FRoots) {
        if (!r->IsGroup() && r->Index == AAdIndex)
            return IndexOf(r.get());
        if (AAdIndex == -1 && r->IsGroup())
            return IndexOf(r.get()); // group nodes carry the index -1
        for (const auto &c : r->Children)
            if (c->Index == AAdIndex)
                return IndexOf(c.get());
    }
    return {};
}

QString TAdsListModel::CellText(const TAdNode &ANode, int AColumn) const
{
    if (ANode.IsGroup())
        return AColumn == 0 ? ANode.GroupName : QString();
    const TAdTrackPar &a = *ANode.Ad;
    const QLocale loc;
    QString t;
    switch (AColumn) {
    case 0: t = a.DisplayName.isEmpty() ? QStringLiteral("(no name)") : a.DisplayName; break;
    case 1: t = a.IsStart ? loc.toString(QDate(1899, 12, 30).addDays(a.Start), QLocale::ShortFormat) : QString(); break;
    case 2: t = a.IsEnd ? loc.toString(QDate(1899, 12, 30).addDays(a.End2), QLocale::ShortFormat) : QString(); break;
    case 3:
        // A stored 49 shows as 50 in the extended range and as 5 otherwise; the division drops the
        // remainder, so 54 shows as 5 too.
        t = QString::number(FSettings && FSettings->ExtendedPriorityRange ? a.Priority + 1 : (a.Priority + 1) / 10);
        break;
    case 4: t = QString::number(a.AltTracks.size()); break;
    case 5: t = a.AType; break;
    case 6: t = a.Comment; break;
    // Numbered within the parent, so each group counts from 1 again.
    case 7: t = QString::number(RowOf(&ANode) + 1); break;
    default: break;
    }
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

QModelIndex TAdsListModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
    const TAdNode *p = Node(AParent);
    const auto &list = p ? p->Children : FRoots;
    if (ARow < 0 || ARow >= int(list.size()) || AColumn < 0 || AColumn >= kColumns)
        return {};
    return createIndex(ARow, AColumn, list[ARow].get());
}

QModelIndex TAdsListModel::parent(const QModelIndex &AChild) const
{
    const TAdNode *n = Node(AChild);
    return n && n->Parent ? IndexOf(n->Parent) : QModelIndex();
}

int TAdsListModel::rowCount(const QModelIndex &AParent) const
{
    if (!AParent.isValid())
        return int(FRoots.size());
    // By Qt's convention children hang under column 0 alone.
    if (AParent.column() != 0)
        return 0;
    return int(Node(AParent)->Children.size());
}

int TAdsListModel::columnCount(const QModelIndex &) const { return kColumns; }

QVariant TAdsListModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TAdNode *n = Node(AIndex);
    if (!n)
        return {};
    switch (ARole) {
    case Qt::DisplayRole:
        return CellText(*n, AIndex.column());
    case Qt::FontRole:
        if (n->IsGroup()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (n->IsGroup())
            return {};
        return AdTextColor(*n->Ad, NowInTimeZone(), Dark, DefaultTextColor);
    case Qt::BackgroundRole: {
        if (n->IsGroup())
            return {};
        // clWindow marks an advertisement without a colour of its own, which gets stripes instead:
        // rows 0, 2, 4 of its parent are tinted, by a step chosen for a dark or a light window
        // colour.
        if (n->Ad->BgColor != clWindow)
            return TColorToQColor(n->Ad->BgColor);
        const TColor base = ColorToRGB(clWindow);
        if (RowOf(n) % 2 == 1)
            return TColorToQColor(base);
        return TColorToQColor(ScaleColor(base, ColorLuminance(base) < 100 ? 0.2 : -0.03));
    }
    default:
        return {};
    }
}

QVariant TAdsListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
        return ColumnTitles.value(ASection);
    return {};
}

Qt::ItemFlags TAdsListModel::flags(const QModelIndex &AIndex) const
{
    // The invalid index is the area outside the rows: it takes drops but cannot be selected or
    // dragged.
    if (!AIndex.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

} // namespace vc::sw
