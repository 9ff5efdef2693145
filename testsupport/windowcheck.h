#pragma once
// What a user sees of a window, checked on the window as drawn: lists with readable
// columns and rows inside their viewport, panes not squeezed below their minimum size,
// captions that fit their widgets, menu bar items without an overflow chevron, and text
// that stands out from its row's background. Each finding names the window and the
// widget's object name. Every program's window check uses these.
#include <QColor>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class QAbstractItemView;
class QImage;
class QRect;
class QWidget;

namespace vctest {

// WCAG's contrast ratio of two colours: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &A, const QColor &B);

// The contrast of what is painted inside ARect of AImage: the most frequent colour is the
// background, the colour farthest from it stands for the text. 1 when all is one colour.
double paintedContrast(const QImage &AImage, const QRect &ARect);

// The object name of AWidget, or its class and the nearest named ancestor when it has none.
QString widgetName(const QWidget *AWidget);

struct TWindowCheckOptions
{
    // The least contrast of a row's text against its background.
    double MinContrast = 3.0;
    // Object names of widgets that are left out (a caption meant to be cut, a pane the
    // user shrank by design).
    QStringList Skip;
};

// Every finding of the checks below for a shown window; empty when it is in order.
QStringList checkWindow(QWidget *AWindow, const QString &AName, const TWindowCheckOptions &AOptions = {});

// The parts, each adding its findings to AFaults.
void checkItemViews(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions = {});
void checkPanes(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions = {});
void checkCaptions(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions = {});
void checkMenuBars(QWidget *AWindow, const QString &AName, QStringList &AFaults, const TWindowCheckOptions &AOptions = {});
// The contrast of every visible row that shows text (as painted now: normal, selected,
// played or playing, whatever the rows are).
void checkRowContrast(QAbstractItemView *AView, const QString &AName, QStringList &AFaults,
                      const TWindowCheckOptions &AOptions = {});

// Shows the window, checks it and saves its picture: success, or a failure listing every
// finding (EXPECT_TRUE(vctest::windowInOrder(w, "Name"))).
::testing::AssertionResult windowInOrder(QWidget *AWindow, const QString &AName,
                                         const TWindowCheckOptions &AOptions = {});

// Saves a picture of the window as "<build folder>/window-shots/<AName>.png" and returns
// the file name (empty when it could not be saved).
QString saveWindowShot(QWidget *AWindow, const QString &AName);

} // namespace vctest
