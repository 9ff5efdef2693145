#pragma once
// The requested songs as a list: artist, title, message and age of each request; played
// ones grey, the one on air bold as well. Every frame refreshes when the queue changes.
#include "player/playout/vc_songrequest.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TPlayback;
class TSuButtonAcc;

class TSongRequestFr : public QWidget
{
    Q_OBJECT
public:
    explicit TSongRequestFr(QWidget *AParent = nullptr);
    ~TSongRequestFr() override;

    // Translates the frame and its column captions ("c0".."c3").
    void Init();
    // Rebuilds the rows from the queue.
    void UpdateList();

    // The main playback, for "To playlist" and the bold row; set by the owner.
    TPlayback *Playback = nullptr;

    QLabel *lbTitle, *lbMessage;
    QTreeWidget *ListView1;
    QPlainTextEdit *mMessage;
    TSuButtonAcc *btRefresh, *btClear, *btToPlaylist, *btHelp;
    QTimer *Timer1;

    // "To playlist" and Ctrl+C on the selected row.
    void AddSelectedToPlaylist();
    void CopySelectedFileName();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void RefreshAges();
    void ShowSelectedMessage();
    void Repaint();
    int SelectedIndex() const;
    QString OnAirFile() const;
    static void StyleRow(QTreeWidgetItem &ARow, const TSongRequest::TRequest &AReq, const QString &AOnAir);
};
