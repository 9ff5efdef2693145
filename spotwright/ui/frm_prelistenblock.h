#pragma once
// "Prelisten": plays one advertisement block as it would sound, on the pre-listen output
// (slot 2), through a mixer, a playback and a playlist of its own, so that the player's
// mixing rules apply. It lists the files, shows the one playing in bold and closes itself
// when the playback ends or "Stop" is pressed. Main thread only.
#include "controls/formbase.h"

#include <QStringList>
#include <cstdint>
#include <memory>

class QPushButton;
class QTimer;
class QTreeView;
class TAudio;
class TPlayback;
class TPlaylist;
class TPrelistenBlockModel;

class TPrelistenBlockFrm : public TFormEx
{
    Q_OBJECT
public:
    // AAudio: the program's audio engine, whose slot 2 the window opens and closes.
    explicit TPrelistenBlockFrm(TAudio *AAudio, QWidget *AParent = nullptr);
    ~TPrelistenBlockFrm() override;

    // What to play, one file a line, in order.
    QStringList Tracks;

    QTreeView *LV;
    QPushButton *btStop;
    QTimer *tmrDone;

    std::unique_ptr<TPlaylist> FPlaylist;
    std::unique_ptr<TPlayback> FPlayback;
    uint32_t FMixer = 0;

    void StopClick();
    void tmrDoneTimer();
    // The row drawn bold now (-1 for none).
    int BoldRow() const;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();
    TAudio *FAudio;
    TPrelistenBlockModel *FModel;
    bool FStarted = false;
    bool FOwnInputManager = false;
};

// Creates the window with the files, shows it modally and frees it.
void ShowPrelistenBlock(const QStringList &AFiles, TAudio *AAudio, QWidget *AOwner = nullptr);
