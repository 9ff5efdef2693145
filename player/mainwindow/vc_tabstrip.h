#pragma once
// The tab strip of every tab zone: captions (a number of leading ones fixed), the active
// tab and a second highlighted one (the playing playlist), the tab under the last right
// click, an add button, tab drag with a move notification and per-tab colour, font, hint
// and picture callbacks. Zone code works on captions by index; the strip draws them.
#include "core/signal.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QStringList>
#include <QTabBar>

class QMenu;
class QMimeData;
class QToolButton;

class TrkSmartTabs : public QTabBar
{
    Q_OBJECT
public:
    explicit TrkSmartTabs(QWidget *AParent = nullptr);

    // ---- captions ----
    QStringList Tabs() const;
    int TabCount() const { return count(); }
    // Appends the caption, makes it active and fires OnTabChange.
    void AddTab(const QString &ACaption);
    // Removes caption AIndex without firing OnTabChange.
    void DeleteTab(int AIndex);
    // Removes every caption without firing OnTabChange.
    void ClearTabs();
    void SetTabCaption(int AIndex, const QString &ACaption);
    // Leading captions that belong to no collection: never deleted or moved by zone code,
    // and no tab is dragged onto or off them.
    int FixedTabs = 0;

    // ---- state ----
    int ActiveTab() const { return currentIndex(); }
    // Fires OnTabChange unless SkipTabChangeEvent was set (which this clears).
    void SetActiveTab(int AIndex);
    int ActiveTab2() const { return FActiveTab2; }
    void SetActiveTab2(int AIndex);
    // The tab under the mouse at the last right press (-1 beside the tabs), or the active
    // tab when the keyboard opened the tab menu.
    int RightClickTabIdx = -1;
    bool SkipTabChangeEvent = false;
    // Screen position under the add button, where its menu opens.
    QPoint AddBtnPos() const;
    QToolButton *AddButton() const { return FAddButton; }
    int GetTabAtXY(const QPoint &APos) const { return tabAt(APos); }
    void Invalidate() { update(); }
    // The strip's own tab menu; null for none.
    QMenu *TabPopupMenu = nullptr;

    // ---- events ----
    vc::SignalOf<void()> OnAddClick;
    vc::SignalOf<void()> OnTabChange;
    // While the user drags: the caption has already moved from AFrom to ATo.
    vc::SignalOf<void(int AFrom, int ATo)> OnTabMove;
    vc::SignalOf<void()> OnTabMenuPopup;
    vc::SignalOf<void(int AIndex, Qt::MouseButton AButton)> OnMouseDown;
    // Answering callbacks: the colour (invalid for the strip's own), the font, the hint
    // (empty for none), the picture index (-1 for none), and whether a close is allowed.
    std::function<QColor(int AIndex)> OnGetTabBgColor;
    std::function<void(int AIndex, QFont &AFont, QColor &AColor)> OnGetTabFont;
    std::function<void(int AIndex, QString &AHint)> OnHint;
    std::function<int(int AIndex)> OnGetImageIndex;
    std::function<void(int AIndex, bool &AClose)> OnCloseTab;
    // A drag over the strip (the tab under the cursor is AIndex); true accepts it.
    std::function<bool(int AIndex, const QMimeData *AData, QObject *ASource)> OnDragOver;

    // The width a caption may take before it needs a hint.
    int TabTextRoom(int AIndex) const;
    // The widest a tab grows (device-independent pixels); longer captions are cut short
    // and shown whole in the hint.
    int MaxTabWidth = 120;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void tabLayoutChange() override;
    void tabInserted(int AIndex) override;
    void tabRemoved(int AIndex) override;
    QSize tabSizeHint(int AIndex) const override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;

private:
    void CurrentChanged(int AIndex);
    void TabMoved(int AFrom, int ATo);
    void PlaceAddButton();
    void UpdateFocusable();

    QToolButton *FAddButton = nullptr;
    int FActiveTab2 = -1;
    int FQuiet = 0;         // programmatic changes fire no OnTabChange
    bool FMovingBack = false;
};
