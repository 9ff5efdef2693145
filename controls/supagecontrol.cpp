#include "controls/supagecontrol.h"

#include "controls/controlerrors.h"

#include <QEvent>
#include <QTabBar>

TSuPageControl::TSuPageControl(QWidget *AParent) : QTabWidget(AParent) {}

void TSuPageControl::Loaded()
{
    tabBar()->hide();
    SetPageIndex(0);
}

void TSuPageControl::SetPageIndex(int I)
{
    setCurrentIndex(I);
    OnChange(this);
}

TMyTabSheet2::TMyTabSheet2(QWidget *AParent) : QWidget(AParent)
{
    setVisible(false);
}

TSuPageControl2::TSuPageControl2(QWidget *AParent) : QWidget(AParent)
{
    setAutoFillBackground(true);
}

TMyTabSheet2 *TSuPageControl2::AddTab()
{
    auto *page = new TMyTabSheet2(this);
    page->setAutoFillBackground(true);
    page->setPalette(palette());
    page->setGeometry(rect());
    page->hide();
    page->installEventFilter(this);
    FPages.push_back(page);
    return page;
}

void TSuPageControl2::SetMinimumFromPage(bool AValue)
{
    FMinimumFromPage = AValue;
    updateGeometry();
}

QSize TSuPageControl2::minimumSizeHint() const
{
    if (FMinimumFromPage && FActivePage)
        return FActivePage->minimumSizeHint().expandedTo(QSize(0, 0));
    return QWidget::minimumSizeHint();
}

QSize TSuPageControl2::sizeHint() const
{
    if (FMinimumFromPage && FActivePage)
        return FActivePage->sizeHint().expandedTo(minimumSizeHint());
    return QWidget::sizeHint();
}

bool TSuPageControl2::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The active page's content changed its size needs: the host's layout hears of it.
    if (FMinimumFromPage && AWatched == FActivePage && AEvent->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(AWatched, AEvent);
}

void TSuPageControl2::DeleteTab(int I)
{
    if (I < 0 || I >= PageCount())
        throw EArgumentOutOfRangeException();
    TMyTabSheet2 *page = FPages[size_t(I)];
    FPages.erase(FPages.begin() + I);
    const bool wasActive = page == FActivePage;
    delete page;
    if (wasActive) {
        FActivePage = nullptr;
        FActivePageIndex = -1;
        SetPageIndex(std::min(I, PageCount() - 1));
    } else if (FActivePageIndex > I) {
        --FActivePageIndex;
    }
}

TMyTabSheet2 *TSuPageControl2::GetPage(int AIndex) const
{
    return AIndex >= 0 && AIndex < PageCount() ? FPages[size_t(AIndex)] : nullptr;
}

void TSuPageControl2::MovePage(int AFrom, int ATo)
{
    if (AFrom < 0 || ATo < 0 || AFrom >= PageCount() || ATo >= PageCount() || AFrom == ATo)
        return;
    TMyTabSheet2 *page = FPages[size_t(AFrom)];
    FPages.erase(FPages.begin() + AFrom);
    FPages.insert(FPages.begin() + ATo, page);
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[size_t(i)] == FActivePage)
            FActivePageIndex = i;
}

void TSuPageControl2::SetActivePage(TMyTabSheet2 *APage)
{
    if (APage == FActivePage)
        return;
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[size_t(i)] == APage) {
            SetPageIndex(i);
            return;
        }
}

void TSuPageControl2::SetPageIndex(int AIdx)
{
    if (AIdx < 0 || AIdx >= PageCount()) {
        // No page active, and none left showing: what is shown matches the state.
        FActivePage = nullptr;
        FActivePageIndex = -1;
        for (TMyTabSheet2 *p : FPages)
            p->hide();
    } else {
        TMyTabSheet2 *page = FPages[size_t(AIdx)];
        page->setGeometry(rect());
        page->show();
        if (FMinimumFromPage && page != FActivePage)
            updateGeometry();
        for (TMyTabSheet2 *p : FPages)
            if (p != page)
                p->hide();
        FActivePage = page;
        FActivePageIndex = AIdx;
    }
    OnChange(this);
}

void TSuPageControl2::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    for (TMyTabSheet2 *p : FPages)
        p->setGeometry(rect());
}
