/*
 * Looks for things in a shown window that a user could not read or reach, and gathers them as
 * lines of text instead of stopping at the first. The check of a window lets the layout settle,
 * then runs the menu bar, pane, caption and item view checks, which append to one list; a wrapper
 * turns that list into a test result and saves a picture. Space is judged by font metrics and size
 * hints, contrast by the pixels of a grabbed picture, so the results depend on the font and style
 * in use.
 */
#include "testsupport/windowcheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace vctest {

namespace {

// Turns an sRGB channel of 0 to 255 into linear light of 0 to 1, as the WCAG contrast formula
// needs it. Dark values follow a straight line, the others a power curve: 128 gives about 0.22,
// not 0.5.
double Linear(int AChannel)
{
    const double c = AChannel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// 0 for black, 1 for white. The weights add up to 1, with green counting most; alpha plays no
// part.
double Luminance(const QColor &AColor)
{
    const QColor c = AColor.toRgb();
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

// Climbs through the parents, so naming a container in the options excuses everything inside it.
bool Skipped(const QWidget *AWidget, const TWindowCheckOptions &AOptions)
{
    for (const QWidget *w = AWidget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && AOptions.Skip.contains(w->objectName()))
            return true;
    return false;
}

// Shown to the user: visible, and not scrolled or clipped away entirely.
bool Seen(const QWidget *AWidget, const TWindowCheckOptions &AOptions)
{
    // isVisible stays true for a widget scrolled out of its area; the empty visible region is what
    // gives that away.
    return AWidget->isVisible() && !AWidget->visibleRegion().isEmpty() && !Skipped(AWidget, AOptions);
}

QString Fault(const QString &AName, const QWidget *AWidget, const QString &AWhat)
{
    return AName + QStringLiteral(": ") + widgetName(AWidget) + QStringLiteral(": ") + AWhat;
}

// The caption as drawn: mnemonic marks removed, the widest of its lines.
int CaptionWidth(const QFontMetrics &AMetrics, QString AText, bool AMnemonic)
{
    if (AMnemonic) {
        // Only an ampersand not followed by another one is removed, so one of an escaped pair
        // survives: "&Save && Close" is measured as "Save & Close".
        AText.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
        AText.replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    int w = 0;
    for (const QString &line : AText.split(u'\n'))
        w = std::max(w, AMetrics.horizontalAdvance(line));
    return w;
}

int LineCount(const QString &AText) { return int(AText.count(u'\n')) + 1; }

} // namespace

// From 1 for equal colours to 21 for black on white (1.05 / 0.05). The swap makes the order of the
// arguments irrelevant.
double contrastRatio(const QColor &A, const QColor &B)
{
    double a = Luminance(A), b = Luminance(B);
    if (a < b)
        std::swap(a, b);
    return (a + 0.05) / (b + 0.05);
}

// Takes the commonest colour as the background and returns the strongest contrast any other colour
// has against it. Smoothed glyph edges are paler than the strokes, so the maximum finds the text's
// real colour. An area of one colour, or one outside the picture, gives 1.
double paintedContrast(const QImage &AImage, const QRect &ARect)
{
    const QRect r = ARect.intersected(AImage.rect());
    if (r.isEmpty())
        return 1.0;
    // Alpha is forced to opaque so that pixels differing only in alpha count as one colour.
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[AImage.pixel(x, y) | 0xFF000000u];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    double best = 1.0;
    // Any stray pixel in the area can win here, so a caller must cut away borders and icons first.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(back), QColor(it.key())));
    return best;
}

// Prefers the object name, else builds one such as QPushButton "OK" in buttonBox from the class,
// the caption and the nearest named ancestor. Ancestors whose names start with qt_ are Qt's own
// inner widgets and would not help to find the place.
QString widgetName(const QWidget *AWidget)
{
    if (!AWidget)
        return QStringLiteral("(none)");
    if (!AWidget->objectName().isEmpty())
        return AWidget->objectName();
    QString name = QString::fromLatin1(AWidget->metaObject()->className());
    if (const auto *b = qobject_cast<const QAbstractButton *>(AWidget); b && !b->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(b->text());
    else if (const auto *l = qobject_cast<const QLabel *>(AWidget); l && !l->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(l->text().left(40));
    for (const QWidget *p = AWidget->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return name + QStringLiteral(" in ") + p->objectName();
    return name;
}

// Judges each row by one cell in a single picture of the viewport. Rows without text or out of
// view are passed over, so only what is on screen now is checked.
void checkRowContrast(QAbstractItemView *AView, const QString &AName, QStringList &AFaults,
                      const TWindowCheckOptions &AOptions)
{
    QAbstractItemModel *m = AView->model();
    if (!m)
        return;
    // Lets pending layout and selection changes take effect before the picture is taken and the
    // cells are located.
    QApplication::processEvents();
    const QImage img = AView->viewport()->grab().toImage();
    const QRect port = AView->viewport()->rect();
    const QModelIndex root = AView->rootIndex();
    for (int row = 0; row < m->rowCount(root); ++row) {
        // The cell with the longest text in view stands for the row.
        QModelIndex best;
        int bestLen = 0;
        for (int col = 0; col < m->columnCount(root); ++col) {
            const QModelIndex i = m->index(row, col, root);
            const QRect r = AView->visualRect(i).intersected(port);
            // A cell with only a sliver in view shows too little text to measure.
            if (r.width() < 8 || r.height() < 4)
                continue;
            const int len = int(i.data(Qt::DisplayRole).toString().trimmed().size());
            if (len > bestLen) {
                bestLen = len;
                best = i;
            }
        }
        if (!best.isValid())
            continue;
        // The inset keeps grid lines and frames out of the measurement, and the icon is cut off
        // below, since their colours would pass for text. A 16 px icon moves the left edge by 20.
        QRect r = AView->visualRect(best).intersected(port).adjusted(2, 2, -2, -2);
        if (!best.data(Qt::DecorationRole).isNull())
            r.setLeft(r.left() + AView->iconSize().width() + 4);
        const double c = paintedContrast(img, r);
        if (c < AOptions.MinContrast) {
            // Callers check the same rows with and without a selection; this tells the two reports
            // apart.
            const bool selected = AView->selectionModel() && AView->selectionModel()->isSelected(best);
            AFaults << Fault(AName, AView, QStringLiteral("row %1%2 \"%3\": text contrast %4 against its background")
                                               .arg(row)
                                               .arg(selected ? QStringLiteral(" (selected)") : QString())
                                               .arg(best.data().toString().left(30))
                                               .arg(c, 0, 'f', 2));
        }
    }
}

// Scrolls each view to its first row and selects that row for a while. The selection and the
// current item are put back, the scroll position is not.
void checkItemViews(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions)
{
    for (QAbstractItemView *v : AWindow->findChildren<QAbstractItemView *>()) {
        // A header is itself an item view and would otherwise be checked as a list of its own.
        if (!Seen(v, AOptions) || !v->model() || qobject_cast<QHeaderView *>(v))
            continue;
        // The drop-down lists of combo boxes are windows of their own, seen when opened.
        if (v->window() != AWindow->window())
            continue;
        QAbstractItemModel *m = v->model();
        const QModelIndex root = v->rootIndex();
        if (m->rowCount(root) == 0)
            continue;
        const QRect port = v->viewport()->rect();
        // Columns: at least one is wider than its header caption.
        QHeaderView *header = nullptr;
        if (auto *t = qobject_cast<QTreeView *>(v))
            header = t->header();
        else if (auto *t = qobject_cast<QTableView *>(v))
            header = t->horizontalHeader();
        // Views without a header, such as lists, keep column 0.
        int firstColumn = 0;
        if (header) {
            bool readable = false;
            firstColumn = -1;
            const QFontMetrics fm(header->font());
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c) || header->sectionSize(c) <= 0)
                    continue;
                if (firstColumn < 0)
                    firstColumn = header->logicalIndex(header->visualIndex(c));
                // The caption plus 8 px, and at least 24: a 50 px caption asks for 58, an empty
                // one for 24. One column that wide is enough for the view to pass.
                const int need = std::max(24, fm.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 8);
                if (header->sectionSize(c) >= need)
                    readable = true;
            }
            if (!readable)
                AFaults << Fault(AName, v, QStringLiteral("no column is wider than its header caption (%1 columns)")
                                               .arg(header->count()));
            if (firstColumn < 0)
                firstColumn = 0;
        }
        // Rows: the first one shown lies inside the viewport, and a whole row fits in it.
        int firstRow = 0;
        // Views other than trees and tables count every row as shown.
        auto hidden = [&](int ARow) {
            if (auto *t = qobject_cast<QTreeView *>(v))
                return t->isRowHidden(ARow, root);
            if (auto *t = qobject_cast<QTableView *>(v))
                return t->isRowHidden(ARow);
            return false;
        };
        while (firstRow < m->rowCount(root) && hidden(firstRow))
            ++firstRow;
        // With every row hidden there is nothing to scroll to, and the contrast checks are left
        // out too.
        if (firstRow == m->rowCount(root))
            continue;
        const QModelIndex first = m->index(firstRow, firstColumn, root);
        // An earlier scroll position must not count as a fault, so the row is brought into view
        // first; the events are then processed before its place is asked for.
        v->scrollTo(first);
        QApplication::processEvents();
        const QRect r = v->visualRect(first);
        const QRect seen = r.intersected(port);
        // A row lower than 8 px must be seen in full height: a 6 px row needs 6 px in view, a 20
        // px row needs 8.
        if (r.isEmpty() || seen.width() < 16 || seen.height() < std::min(r.height(), 8))
            AFaults << Fault(AName, v,
                             QStringLiteral("the first row (%1,%2 %3x%4) lies outside the viewport (%5x%6)")
                                 .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                 .arg(port.width()).arg(port.height()));
        else if (port.height() < r.height())
            AFaults << Fault(AName, v, QStringLiteral("the viewport (%1 px) is lower than one row (%2 px)")
                                           .arg(port.height()).arg(r.height()));
        checkRowContrast(v, AName, AFaults, AOptions);
        // And once more with the first row selected, as the user's click shows it.
        if (QItemSelectionModel *sel = v->selectionModel();
            sel && v->selectionMode() != QAbstractItemView::NoSelection) {
            // Kept as a copy, because the select below replaces the selection. Changing it emits
            // the model's signals, so the window's own handlers run during the check.
            const QItemSelection before = sel->selection();
            const QModelIndex current = sel->currentIndex();
            sel->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            checkRowContrast(v, AName, AFaults, AOptions);
            sel->select(before, QItemSelectionModel::ClearAndSelect);
            // NoUpdate moves the current item without touching the selection restored just before.
            sel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        }
    }
}

// Compares panes and pages with the smallest size their content asks for. Of tabs and stacks only
// the current page is looked at, since the others are hidden.
void checkPanes(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions)
{
    // An item view counts as content even when it has no rows; any other widget needs a visible
    // direct child, so empty placeholders are not reported.
    auto holdsContent = [](const QWidget *w) {
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
        for (const QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                return true;
        return false;
    };
    auto check = [&](QWidget *w, bool AWidth, bool AHeight, const char *AWhere) {
        if (!Seen(w, AOptions) || !holdsContent(w))
            return;
        // The larger of the content's hint and the explicitly set minimum, in each direction. A
        // widget with neither comes to 0x0 and passes.
        const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (!min.isValid())
            return;
        // One pixel is forgiven: with a minimum of 200, a width of 199 passes and 198 is a fault.
        if ((AWidth && w->width() + 1 < min.width()) || (AHeight && w->height() + 1 < min.height()))
            AFaults << Fault(AName, w, QStringLiteral("%1 is %2x%3, below its minimum size %4x%5")
                                           .arg(QLatin1String(AWhere))
                                           .arg(w->width()).arg(w->height())
                                           .arg(min.width()).arg(min.height()));
    };
    for (QSplitter *s : AWindow->findChildren<QSplitter *>()) {
        if (!Seen(s, AOptions))
            continue;
        // Only the size along the splitter is its to share out; the other one is the same for all
        // panes and is not checked.
        const bool horizontal = s->orientation() == Qt::Horizontal;
        for (int i = 0; i < s->count(); ++i)
            check(s->widget(i), horizontal, !horizontal, "a pane of a splitter");
    }
    for (QTabWidget *t : AWindow->findChildren<QTabWidget *>())
        if (Seen(t, AOptions) && t->currentWidget())
            check(t->currentWidget(), true, true, "the page of a tab");
    // A tab widget keeps its pages in a stack of its own; that one is left out, or its page would
    // be reported twice.
    for (QStackedWidget *s : AWindow->findChildren<QStackedWidget *>())
        if (Seen(s, AOptions) && s->currentWidget() && !qobject_cast<QTabWidget *>(s->parentWidget()))
            check(s->currentWidget(), true, true, "the page of a stack");
}

// Measures captions in the widget's own font and compares them with the room it has. AWindow can
// also be just a part of a window, as the menu bar check passes a corner widget; the root itself
// is not checked, only what lies inside it.
void checkCaptions(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions)
{
    for (QAbstractButton *b : AWindow->findChildren<QAbstractButton *>()) {
        if (!Seen(b, AOptions) || b->text().isEmpty())
            continue;
        const QFontMetrics fm(b->font());
        const int text = CaptionWidth(fm, b->text(), true);
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        int need = 0;
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
            // The style knows how much room the indicator takes, so its size hint is used, less 2
            // px of tolerance.
            need = b->sizeHint().width() - 2;
        } else if (auto *t = qobject_cast<QToolButton *>(b)) {
            // A button set to show only its icon does show its text when it has no icon, so such a
            // button is still measured.
            if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
                continue;
            if (t->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // Under the icon the text alone sets the width, beside it both add up. A 40 px text
            // with a 16 px icon needs 42 px below the icon, 62 beside it, and 42 as text only.
            need = t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon ? text : text + (t->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : icon);
            need += 2;
        } else {
            need = text + icon + 4;
        }
        if (b->width() < need)
            AFaults << Fault(AName, b, QStringLiteral("caption \"%1\" needs %2 px, the button is %3 px wide")
                                           .arg(b->text()).arg(need).arg(b->width()));
        else if (b->height() + 2 < fm.height() * LineCount(b->text()))
            AFaults << Fault(AName, b, QStringLiteral("caption \"%1\" is %2 px high, the button %3 px")
                                           .arg(b->text()).arg(fm.height()).arg(b->height()));
    }
    for (QLabel *l : AWindow->findChildren<QLabel *>()) {
        // A wrapping label has no single line width to compare. Rich text is left out below, as
        // its markup would be measured as text.
        if (!Seen(l, AOptions) || l->text().isEmpty() || l->wordWrap())
            continue;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        const QFontMetrics fm(l->font());
        // The margin counts on both sides. A negative indent means that the style chooses it, and
        // is taken as 0.
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        // A label treats an ampersand as a mnemonic mark only when it has a buddy; otherwise it is
        // drawn and must be measured.
        const int text = CaptionWidth(fm, l->text(), l->buddy() != nullptr);
        if (text > room + 1)
            AFaults << Fault(AName, l, QStringLiteral("text \"%1\" needs %2 px, the label has %3 px")
                                           .arg(l->text().left(60)).arg(text).arg(room));
        else if (l->contentsRect().height() + 2 < fm.height())
            AFaults << Fault(AName, l, QStringLiteral("text \"%1\" is %2 px high, the label %3 px")
                                           .arg(l->text().left(60)).arg(fm.height()).arg(l->contentsRect().height()));
    }
    for (QTabBar *bar : AWindow->findChildren<QTabBar *>()) {
        if (!Seen(bar, AOptions))
            continue;
        const QFontMetrics fm(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
                continue;
            const QRect r = bar->tabRect(i);
            const int icon = bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4;
            // The icon's part includes a 4 px gap, so a 50 px text with a 16 px icon needs 70.
            const int need = CaptionWidth(fm, bar->tabText(i), true) + icon;
            // Scrolled out of the bar along its tabs (the height may differ by a frame).
            const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                  bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            const bool outside = vertical ? (r.top() < 0 || r.bottom() >= bar->height())
                                          : (r.left() < 0 || r.right() >= bar->width());
            if (outside)
                AFaults << Fault(AName, bar, QStringLiteral("tab \"%1\" lies outside the tab bar").arg(bar->tabText(i)));
            else if (r.width() < need)
                AFaults << Fault(AName, bar, QStringLiteral("tab \"%1\" needs %2 px, it is %3 px wide")
                                                 .arg(bar->tabText(i)).arg(need).arg(r.width()));
        }
    }
    for (QGroupBox *g : AWindow->findChildren<QGroupBox *>()) {
        if (!Seen(g, AOptions) || g->title().isEmpty())
            continue;
        // A checkable box needs room for its indicator as well: a 100 px title asks for 120 px, or
        // 108 without one.
        const int need = CaptionWidth(QFontMetrics(g->font()), g->title(), true) + (g->isCheckable() ? 20 : 8);
        if (g->width() < need)
            AFaults << Fault(AName, g, QStringLiteral("title \"%1\" needs %2 px, the box is %3 px wide")
                                           .arg(g->title()).arg(need).arg(g->width()));
    }
}

// A menu that does not fit in the bar is reachable only through Qt's overflow button, so both the
// place of each menu and that button are checked.
void checkMenuBars(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions)
{
    for (QMenuBar *mb : AWindow->findChildren<QMenuBar *>()) {
        if (!Seen(mb, AOptions))
            continue;
        for (QAction *a : mb->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            const QRect r = mb->actionGeometry(a);
            // A menu without room has an empty rectangle or one that sticks out of the bar.
            if (r.isEmpty() || !mb->rect().contains(r))
                AFaults << Fault(AName, mb, QStringLiteral("menu \"%1\" is not reachable without the overflow button")
                                                .arg(a->text()));
        }
        // The button is found by Qt's internal object name; if no child has that name, this test
        // passes silently.
        if (auto *ext = mb->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button")); ext && ext->isVisible())
            AFaults << Fault(AName, mb, QStringLiteral("the menu bar shows its overflow button"));
        for (Qt::Corner c : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
            QWidget *w = mb->cornerWidget(c);
            if (!w || !w->isVisible())
                continue;
            // The width must reach the preferred size, the height only the minimum one, since the
            // bar decides how high its corner gets.
            if (w->width() + 1 < w->sizeHint().width() || w->height() + 1 < w->minimumSizeHint().height())
                AFaults << Fault(AName, w, QStringLiteral("the menu bar's corner is %1x%2, its content needs %3x%4")
                                               .arg(w->width()).arg(w->height())
                                               .arg(w->sizeHint().width()).arg(w->sizeHint().height()));
            checkCaptions(w, AName, AFaults, AOptions);
        }
    }
}

// Returns one line for each fault, none when all is well. When the window is hidden its children
// are not seen either, so that stays the only fault.
QStringList checkWindow(QWidget *AWindow, const QString &AName, const TWindowCheckOptions &AOptions)
{
    QApplication::processEvents();
    // The first round can post further layout events; the second delivers them.
    QApplication::processEvents();
    QStringList faults;
    if (!AWindow->isVisible())
        faults << AName + QStringLiteral(": the window is not shown");
    checkMenuBars(AWindow, AName, faults, AOptions);
    checkPanes(AWindow, AName, faults, AOptions);
    checkCaptions(AWindow, AName, faults, AOptions);
    // Comes last because it scrolls the views and changes their selection; the other checks see
    // the window as it was shown.
    checkItemViews(AWindow, AName, faults, AOptions);
    return faults;
}

::testing::AssertionResult windowInOrder(QWidget *AWindow, const QString &AName, const TWindowCheckOptions &AOptions)
{
    AWindow->show();
    QApplication::processEvents();
    const QStringList faults = checkWindow(AWindow, AName, AOptions);
    // The picture is taken with or without faults, and after the checks, so item views appear
    // scrolled to their first row. If it cannot be saved, that is reported in place of the faults.
    if (saveWindowShot(AWindow, AName).isEmpty())
        return ::testing::AssertionFailure() << AName.toStdString() << ": no picture could be saved";
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(u'\n').toStdString();
}

// Returns the path of the picture, or an empty string when the folder or the file could not be
// written.
QString saveWindowShot(QWidget *AWindow, const QString &AName)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/window-shots");
    if (!QDir().mkpath(dir))
        return {};
    QString name = AName;
    // Each run of other characters becomes one underscore: "Main window (dark)" is saved as
    // Main_window_dark_.png. Names that end up the same share a file, and the later picture
    // replaces the earlier.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QApplication::processEvents();
    return AWindow->grab().save(file) ? file : QString();
}

} // namespace vctest
