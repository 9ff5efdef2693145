#pragma once
// The built-in equalizer of a DSP chain: the "Equalizer" window, one vertical slider per
// band for one chain item, with presets in ".eqp" files, and the "EQ Bands" dialog for
// the band layout all equalizers share (system settings). Main thread only.
#include "controls/formbase.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QMenu;
class QSpinBox;
class TDSPItemC;
class TPresetManager;
class TSuButtonAcc;
class TSuTrackBar;
class TSystemIniBase;

// Called with the equalizer window when it shows (the main window applies its form
// settings); nothing when unset.
using TEqFormPrepareHook = std::function<void(QWidget *AForm)>;
extern TEqFormPrepareHook EqFormPrepareHook;

constexpr int EqMaxBands = 12;

// A centre frequency as its slider shows it: whole hertz, or from 1000 Hz on whole
// kilohertz and "K".
QString EqBandCaption(int AFreq);

class TEqDSPFrm : public TFormEx
{
    Q_OBJECT
public:
    // ABands: the band layout; when nil, the one the running effects use.
    explicit TEqDSPFrm(QWidget *AParent = nullptr, TSystemIniBase *ABands = nullptr);
    ~TEqDSPFrm() override;

    // Binds the window to AItem (not owned).
    void SetItem(TDSPItemC *AItem) { D = AItem; }
    TDSPItemC *Item() const { return D; }

    // Labels, visibility and ranges from the band layout.
    void LayoutBands();
    // The sliders from the item's Params.
    void ShowItemValues();
    void Reset();
    // A preset file chosen in the Load menu.
    void LoadPreset(const QString &AFileName);
    // Writes the item's gains as preset AName; false when nothing was written (the user
    // was told why).
    bool SavePreset(const QString &AName);
    void RefreshPresetMenus();
    // Opens the bands dialog; true when it was confirmed.
    bool EditBands();

    std::array<TSuTrackBar *, EqMaxBands> TrackBar{};
    std::array<QLabel *, EqMaxBands> leq{};  // gains
    std::array<QLabel *, EqMaxBands> l_eq{}; // frequencies
    TSuButtonAcc *SpeedButton1, *SpeedButton2, *Button1, *btPreset;
    QMenu *pmPreset, *Load1, *Delete1;
    QAction *Save1;
    bool InitFinished = false;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void TrackBarChange(int ATag);
    void SaveClicked();
    int BandsNum() const;
    void UpdateEffect();

    TSystemIniBase *FBands;
    TDSPItemC *D = nullptr;
    std::unique_ptr<TPresetManager> FPresetManager;
    bool FShown = false;
};

class TDSPEqBandsFrm : public TFormEx
{
    Q_OBJECT
public:
    TDSPEqBandsFrm(TSystemIniBase *ABands, QWidget *AParent = nullptr);

    QSpinBox *uBandsNum, *uRange;
    std::array<QSpinBox *, EqMaxBands> uBand{};
    QDoubleSpinBox *uBandwidth;
    TSuButtonAcc *Button1, *Button2;

    // Band row i is enabled exactly when i < the number of bands.
    void UpdateRows();

    void accept() override;

private:
    TSystemIniBase *FBands;
};

// Closes an open equalizer window and shows a new one, modeless, for AItem.
void ShowEqualizer(TDSPItemC *AItem);
// When the window is open: binds it to AItem and shows AItem's values.
void UpdateEqualizer(TDSPItemC *AItem);
void CloseEqualizer();
// The open window; nil when none.
TEqDSPFrm *CurrentEqualizer();
