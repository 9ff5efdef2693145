#pragma once
// Page hosts whose pages are switched by the program, not by visible tabs.
#include "core/signal.h"

#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

// A page control whose tabs are hidden once its pages are in place.
class TSuPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TSuPageControl(QWidget *AParent = nullptr);
    // Call once the pages are added: hides the tabs and shows page 0.
    void Loaded();
    // Makes page I the active page and fires OnChange.
    void SetPageIndex(int I);

    vc::SignalOf<void(QObject *Sender)> OnChange;
};

// One page of TSuPageControl2; invisible until its host shows it.
class TMyTabSheet2 : public QWidget
{
    Q_OBJECT
public:
    explicit TMyTabSheet2(QWidget *AParent = nullptr);
};

// A light page host: any number of pages filling the host, exactly one shown (or none).
class TSuPageControl2 : public QWidget
{
    Q_OBJECT
public:
    explicit TSuPageControl2(QWidget *AParent = nullptr);

    TMyTabSheet2 *AddTab();
    // Frees page I; raises EArgumentOutOfRangeException for an index outside the list.
    // When the active page goes, the page now at its place (or the last one) is shown.
    void DeleteTab(int I);
    TMyTabSheet2 *GetPage(int AIndex) const;
    // Moves page AFrom to ATo (the pages between shift by one); the active page stays
    // active. Indexes outside the pages change nothing.
    void MovePage(int AFrom, int ATo);
    int PageCount() const { return int(FPages.size()); }
    TMyTabSheet2 *ActivePage() const { return FActivePage; }
    void SetActivePage(TMyTabSheet2 *APage);
    int ActivePageIndex() const { return FActivePageIndex; }
    void SetActivePageIndex(int AValue) { SetPageIndex(AValue); }
    // Shows page AIdx and hides the others. An index outside the pages leaves no page
    // active and none shown. OnChange fires in both cases.
    void SetPageIndex(int AIdx);

    vc::SignalOf<void(QObject *Sender)> OnChange;
    // On: the host asks its layout for at least the active page's minimum size (and the
    // page's size as its own hint), so a page is never squeezed below what it shows.
    void SetMinimumFromPage(bool AValue);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool FMinimumFromPage = false;
    TMyTabSheet2 *FActivePage = nullptr;
    int FActivePageIndex = -1;
    std::vector<TMyTabSheet2 *> FPages; // children of the host, freed with it
};
