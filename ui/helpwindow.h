#pragma once
// The programs' help window: the shipped HTML pages shown in a text browser of the program
// itself (no web browser needed), at the topic asked for, with Back, Forward and Contents.
// One window per program; a new topic is shown in it and it comes to the front.
#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *AParent = nullptr);
    // Shows APage (a local file; its fragment is the anchor); false when it cannot be read.
    bool ShowPage(const QUrl &APage);

    QTextBrowser *Browser;
    QPushButton *btBack, *btForward, *btContents, *btClose;

private:
    QUrl FContents;
};

namespace vc {

// The program's help window, made on first use; null without a window application.
THelpWindow *HelpWindow();
// Makes ShowHelpFile show its pages in HelpWindow (part of InstallWidgetPresenters).
void InstallHelpWindow();

} // namespace vc
