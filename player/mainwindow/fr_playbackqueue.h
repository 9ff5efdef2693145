#pragma once
// The playback-queue frame: the queued entries of a playback with their durations and the
// total, clear and delete, the pause check box, reordering by Ctrl+Up/Down or drag and drop,
// and a double click that shows the entry in its playlist tab. Every frame shows the same
// queue and all are rebuilt together when it changes. It is the tab page of type 10 once the
// tab zones host it.
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TPlayback;
class TPlaybackQueue;

namespace vc {

// A row's duration: "%.2d:%.2d", or "%d:%.2d:%.2d" from an hour on; 0 or less gives
// "––:––" unless AZeroAsTime (the total), where it gives "00:00".
QString QueueDurationText(int64_t AMs, bool AZeroAsTime = false);

// Makes playback-queue tabs show this frame over the main playback's queue.
void RegisterPlaybackQueueFrame();

} // namespace vc

class TPlaybackQueueFr : public QWidget
{
public:
    // APlayback null: the main playback.
    explicit TPlaybackQueueFr(QWidget *AOwner, TPlayback *APlayback = nullptr);
    ~TPlaybackQueueFr() override;

    // Once the frame has its parent: translation, the queue's change callback, the list.
    void Init();
    TPlaybackQueue *PlaybackQueue() const;
    void OnQueueChange();

    QTreeWidget *ListView1;
    QLabel *lbTotalDuration;
    QPushButton *btClear, *btDelete;
    QCheckBox *chPauseQueue;

    void btClearClick();
    void btDeleteClick();
    // A drop of the selected row onto ATarget (-1: no row there).
    void ListView1DragDrop(int ATarget);
    void ListView1DblClick();
    void MoveQueueItem(int ASource, int ATarget);
    int SelectedRow() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    friend void UpdatePlaybackQueueFrames();
    void UpdateList();
    void FitTrackColumn();
    int GetTopOffset() const;
    void RestoreScrollPos(int ADY);

    TPlayback *FPlayback;
    bool FInitDone = false;
};

// Rebuilds every frame, each keeping its scroll position.
void UpdatePlaybackQueueFrames();
