#pragma once
// "Edit Cart": one button's file (or a special item), name, colours and volumes, with a
// preview on the pre-listen output. OK writes the values through the item's setters, so
// the button follows at once. Main thread only.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class TPlaybackEngine;

namespace vc {

class TCartItem2;

class TfrmEditCart : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditCart(QWidget *AParent = nullptr);
    ~TfrmEditCart() override;

    // The controls take the item's values.
    void LoadItem(TCartItem2 &AItem);
    // The item takes the controls' values (OK).
    void StoreItem(TCartItem2 &AItem) const;
    // A special item chosen from the file box's list (0..3).
    void ChooseSpecial(int AIndex);
    // The preview toggle; Release stops it.
    void PrelistenClick();
    void Release();
    bool Previewing() const { return bool(Player); }

    QComboBox *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *Panel1 = nullptr; // the colour sample
    QSlider *tbVol = nullptr, *tbPlaylistVol = nullptr;
    QCheckBox *chPlaylistVolume = nullptr;
    QPushButton *btPrelisten = nullptr;
    QLabel *lbElapsed = nullptr;
    QLabel *pnVolHint = nullptr; // the moved bar's position, below it while the mouse is down
    QTimer *tmrPlayback = nullptr;
    QString S;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowVolHint(QSlider *ABar, int AX);
    void PickColor(bool ABackground);
    void PlaybackTick();
    void ShowSample();

    uint32_t hPlaybackMixer = 0;
    std::unique_ptr<TPlaybackEngine> Player;
    uint32_t FBack = 0, FText = 0;
    QSlider *FHintBar = nullptr;
    int FHintX = 0;
};

// Edits AItem modally, centred over ACenter; true on OK.
bool ShowEditCartDialog(TCartItem2 &AItem, QWidget *ACenter);

} // namespace vc
