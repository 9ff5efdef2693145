#pragma once
// "Send to playlist": where tracks a companion program hands to the player go in its
// playlist (1 the end, 2 after the playing track, 3 after the selection, 4 in place of it).
#include "controls/formbase.h"

class QLabel;
class QPushButton;
class QRadioButton;

class TToPlayerFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TToPlayerFrm(QWidget *AParent = nullptr);

    // The first checked of after playing (2), after selection (3), end (1), replace (4);
    // 0 when none is. Writing 0 or 1 checks the end, 2 to 4 their button; other values
    // change nothing.
    int InsPos() const;
    void SetInsPos(int AValue);

    QLabel *lbTop;
    QRadioButton *rbPlaylistEnd, *rbAfterPlaying, *rbAfterSelected, *rbOverwrite;
    QPushButton *btSend;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
};
