/*
 * Keeps apart the tab changes Qt reports and the ones zone code should hear about. Qt's signals
 * land in CurrentChanged and TabMoved, which drop those raised while FQuiet or FMovingBack is set
 * and pass the rest to OnTabChange and OnTabMove. FActiveTab2 is a plain index, so deletions and
 * moves must renumber it. Colours and fonts are asked of the callbacks at each repaint, and the
 * add button is placed by hand after the last tab whenever layout or size changes.
 */
#include "player/mainwindow/vc_tabstrip.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// Index I after the caption at AFrom moved to ATo.
int MovedIndex(int I, int AFrom, int ATo)
{
    // Moving 1 to 3 turns 1 into 3, 2 into 1 and 3 into 2; moving 3 to 1 turns 1 into 2 and 2 into
    // 3. Indexes outside the span stay.
    if (I == AFrom)
        return ATo;
    if (AFrom < ATo && I > AFrom && I <= ATo)
        return I - 1;
    if (ATo < AFrom && I >= ATo && I < AFrom)
        return I + 1;
    return I;
}

} // namespace

TrkSmartTabs::TrkSmartTabs(QWidget *AParent) : QTabBar(AParent)
{
    setMovable(true);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideRight);
    setAcceptDrops(true);
    setDrawBase(false);
    setFocusPolicy(Qt::NoFocus); // until it has a captioned tab
    FAddButton = new QToolButton(this);
    FAddButton->setText(QStringLiteral("+"));
    FAddButton->setAutoRaise(true);
    FAddButton->setObjectName(QStringLiteral("AddButton"));
    connect(FAddButton, &QToolButton::clicked, this, [this] { OnAddClick(); });
    connect(this, &QTabBar::currentChanged, this, &TrkSmartTabs::CurrentChanged);
    connect(this, &QTabBar::tabMoved, this, &TrkSmartTabs::TabMoved);
    connect(this, &QTabBar::tabCloseRequested, this, [this](int AIndex) {
        // Starts false, so without an OnCloseTab handler no tab closes.
        bool close = false;
        if (OnCloseTab)
            OnCloseTab(AIndex, close);
        if (close)
            DeleteTab(AIndex);
    });
}

QStringList TrkSmartTabs::Tabs() const
{
    QStringList l;
    for (int i = 0; i < count(); ++i)
        l << tabText(i);
    return l;
}

void TrkSmartTabs::AddTab(const QString &ACaption)
{
    // The first tab added to an empty bar becomes current at once and Qt signals it. With that
    // swallowed, SetActiveTab alone decides on the event, so one addition never gives two.
    ++FQuiet;
    const int i = addTab(ACaption);
    --FQuiet;
    SetActiveTab(i);
    PlaceAddButton();
}

void TrkSmartTabs::DeleteTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= count())
        return;
    // Removing the current tab makes Qt pick another and signal it; FQuiet holds that back.
    ++FQuiet;
    removeTab(AIndex);
    --FQuiet;
    // With the highlight on 4, deleting 2 moves it to 3, while deleting 4 itself clears it.
    if (FActiveTab2 == AIndex)
        FActiveTab2 = -1;
    else if (FActiveTab2 > AIndex)
        --FActiveTab2;
    PlaceAddButton();
}

void TrkSmartTabs::ClearTabs()
{
    ++FQuiet;
    while (count() > 0)
        removeTab(count() - 1);
    --FQuiet;
    FActiveTab2 = -1;
    PlaceAddButton();
}

void TrkSmartTabs::SetTabCaption(int AIndex, const QString &ACaption)
{
    if (AIndex >= 0 && AIndex < count())
        setTabText(AIndex, ACaption);
}

void TrkSmartTabs::SetActiveTab(int AIndex)
{
    if (AIndex == currentIndex()) {
        // Set to what it is: the change event still follows, as the zones expect.
        CurrentChanged(AIndex);
        return;
    }
    setCurrentIndex(AIndex);
}

void TrkSmartTabs::SetActiveTab2(int AIndex)
{
    if (FActiveTab2 == AIndex)
        return;
    FActiveTab2 = AIndex;
    update();
}

QPoint TrkSmartTabs::AddBtnPos() const
{
    return FAddButton->mapToGlobal(QPoint(0, FAddButton->height()));
}

namespace {

int Scaled(const QWidget &AWidget, int APixels)
{
    // Design pixels are for 96 dpi: 20 becomes 30 at 144 dpi.
    return APixels * AWidget.logicalDpiX() / 96;
}

} // namespace

int TrkSmartTabs::TabTextRoom(int AIndex) const
{
    return tabRect(AIndex).width() - 2 * Scaled(*this, 20);
}

QSize TrkSmartTabs::tabSizeHint(int AIndex) const
{
    QSize s = QTabBar::tabSizeHint(AIndex);
    // Room for the caption in bold (the second highlight) between the two margins.
    QFont f = font();
    f.setBold(true);
    const int want = QFontMetrics(f).horizontalAdvance(tabText(AIndex)) + 2 * Scaled(*this, 20);
    // The upper bound is never below the style's own width, because std::clamp needs low <= high.
    // At 96 dpi with a cap of 120, a style width of 60 and a wanted 150 give 120; a style width of
    // 140 stays 140.
    s.setWidth(std::clamp(want, s.width(), std::max(s.width(), Scaled(*this, MaxTabWidth))));
    return s;
}

void TrkSmartTabs::CurrentChanged(int AIndex)
{
    (void)AIndex;
    if (FQuiet > 0 || FMovingBack)
        return;
    // One-shot: the next change that is not already suppressed uses the flag up.
    if (SkipTabChangeEvent) {
        SkipTabChangeEvent = false;
        return;
    }
    OnTabChange();
}

void TrkSmartTabs::TabMoved(int AFrom, int ATo)
{
    // The moveTab below makes Qt emit tabMoved again; the flag ends that second call here.
    if (FMovingBack)
        return;
    if (AFrom < FixedTabs || ATo < FixedTabs) {
        // The fixed tabs keep their places: the caption goes back.
        FMovingBack = true;
        moveTab(ATo, AFrom);
        FMovingBack = false;
        return;
    }
    // Renumbered before OnTabMove, so a handler already reads the new ActiveTab2.
    if (FActiveTab2 >= 0)
        FActiveTab2 = MovedIndex(FActiveTab2, AFrom, ATo);
    OnTabMove(AFrom, ATo);
}

void TrkSmartTabs::mousePressEvent(QMouseEvent *AEvent)
{
    const int i = tabAt(AEvent->position().toPoint());
    // Stored before OnMouseDown, so its handler can rely on it.
    if (AEvent->button() == Qt::RightButton)
        RightClickTabIdx = i;
    OnMouseDown(i, AEvent->button());
    QTabBar::mousePressEvent(AEvent);
}

void TrkSmartTabs::contextMenuEvent(QContextMenuEvent *AEvent)
{
    if (AEvent->reason() == QContextMenuEvent::Keyboard)
        RightClickTabIdx = currentIndex();
    // Runs before TabPopupMenu is read, so a handler can still fill or swap the menu.
    OnTabMenuPopup();
    if (TabPopupMenu)
        TabPopupMenu->popup(AEvent->globalPos());
}

bool TrkSmartTabs::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *h = static_cast<QHelpEvent *>(AEvent);
        const int i = tabAt(h->pos());
        QString hint = i >= 0 ? tabText(i) : QString();
        // The handler starts from the full caption and may replace it, or empty it to show no
        // hint.
        if (OnHint && i >= 0)
            OnHint(i, hint);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), hint, this);
        return true;
    }
    return QTabBar::event(AEvent);
}

void TrkSmartTabs::paintEvent(QPaintEvent *AEvent)
{
    (void)AEvent;
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        if (OnGetTabBgColor) {
            const QColor c = OnGetTabBgColor(i);
            if (c.isValid()) {
                opt.palette.setColor(QPalette::Button, c);
                opt.palette.setColor(QPalette::Window, c);
            }
        }
        QFont f = font();
        // Bold is set before OnGetTabFont, so the callback can override it.
        f.setBold(i == FActiveTab2);
        QColor fc;
        if (OnGetTabFont)
            OnGetTabFont(i, f, fc);
        if (fc.isValid())
            opt.palette.setColor(QPalette::WindowText, fc);
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        p.setFont(f);
        opt.fontMetrics = QFontMetrics(f);
        p.drawControl(QStyle::CE_TabBarTabLabel, opt);
    }
}

void TrkSmartTabs::resizeEvent(QResizeEvent *AEvent)
{
    QTabBar::resizeEvent(AEvent);
    PlaceAddButton();
}

void TrkSmartTabs::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    PlaceAddButton();
    UpdateFocusable(); // a caption given to a tab
}

void TrkSmartTabs::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // Accepted whatever is dragged, since Qt sends no move events after a refused enter;
    // dragMoveEvent decides tab by tab.
    AEvent->accept();
}

void TrkSmartTabs::dragMoveEvent(QDragMoveEvent *AEvent)
{
    const int i = tabAt(AEvent->position().toPoint());
    const bool accept = OnDragOver && OnDragOver(i, AEvent->mimeData(), AEvent->source());
    if (accept)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TrkSmartTabs::PlaceAddButton()
{
    if (!FAddButton)
        return; // the bar lays out while it is being made
    int x = 0;
    // right() is the last pixel inside the tab, so a tab 100 wide at 0 puts the button at 101.
    // When the tabs fill the strip, the button stays at the right edge and covers what lies there.
    if (count() > 0)
        x = std::min(tabRect(count() - 1).right() + 2, width() - FAddButton->width());
    const int h = std::max(height() - 2, 16);
    FAddButton->setGeometry(std::max(0, x), 1, h, h);
}

// A strip without a captioned tab (none, or an empty zone's placeholder) is nothing to reach
// with the Tab key: a reader met an unnamed strip there.
void TrkSmartTabs::UpdateFocusable()
{
    bool captioned = false;
    for (int i = 0; i < count() && !captioned; ++i)
        captioned = !tabText(i).isEmpty();
    setFocusPolicy(captioned ? Qt::TabFocus : Qt::NoFocus);
}

void TrkSmartTabs::tabInserted(int AIndex)
{
    QTabBar::tabInserted(AIndex);
    UpdateFocusable();
}

void TrkSmartTabs::tabRemoved(int AIndex)
{
    QTabBar::tabRemoved(AIndex);
    UpdateFocusable();
}
