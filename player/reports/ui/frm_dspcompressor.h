#pragma once
// The built-in compressor and gain of a DSP chain item: modeless windows that write the
// item's Params ("." as the decimal point whatever the locale) and tell the running
// effect, with compressor presets in ".cmp" files. One window of each kind at a time.
// Main thread only.
#include "controls/formbase.h"

#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QVBoxLayout;
class TDSPItemC;
class TLBar;
class TPresetManager;
class TSuButtonAcc;

// Called with the compressor window when it shows (the main window applies its form
// settings); nothing when unset.
using TCompressorFormPrepareHook = std::function<void(QWidget *AForm)>;
extern TCompressorFormPrepareHook CompressorFormPrepareHook;

// A bar's single-precision value as a Params entry: widened to double and written with
// up to 15 significant digits (1.1 -> "1.10000002384186").
QString DSPParamText(float AValue);
// A Params entry read with "." as the decimal point; 0 when unreadable or not finite.
double DSPParamValue(const QString &AText);
// A labelled value bar in a row of its own (caption left, value and unit right) added to
// ALayout; AName is its object name.
TLBar *AddValueBar(QWidget *AParent, QVBoxLayout *ALayout, const char *AName, const QString &ACaption, float AMin,
                   float AMax, int APrec, const QString &AUnit);

// The bottom row of an effect window with presets: Reset, Preset (opening its menu of Load,
// Save... and Delete below it) and OK (closes the window), added to ALayout.
void AddEffectButtons(QWidget *AForm, QVBoxLayout *ALayout, TSuButtonAcc *&AReset, TSuButtonAcc *&APreset,
                      TSuButtonAcc *&AOK, QMenu *&AMenu, QMenu *&ALoad, QAction *&ASave, QMenu *&ADelete);

class TCompressorDSPFrm : public TFormEx
{
    Q_OBJECT
public:
    static constexpr int ValueCount = 5;

    explicit TCompressorDSPFrm(QWidget *AParent = nullptr);
    ~TCompressorDSPFrm() override;

    void SetItem(TDSPItemC *AItem) { D = AItem; }
    TDSPItemC *Item() const { return D; }

    void Reset();
    // A preset file chosen in the Load menu; a missing file is ignored.
    void LoadPreset(const QString &AFileName);
    // Writes the item's five values as preset AName; false when nothing was written (the
    // user was told why).
    bool SavePreset(const QString &AName);
    void RefreshPresetMenus();
    // The preset file of a name: the compressor preset folder + AName + ".cmp".
    static QString PresetFileName(const QString &AName);

    TLBar *cpGain, *cpThres, *cpRatio, *cpAttack, *cpRelease;
    TSuButtonAcc *btReset, *btOK, *btPreset;
    QMenu *pmPreset, *Load1, *Delete1;
    QAction *Save1;
    bool InitFinished = false;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void BarChanged();
    void UpdateEffect();
    void SaveClicked();

    TDSPItemC *D = nullptr;
    std::unique_ptr<TPresetManager> FPresetManager;
    bool FShown = false;
};

class TGainDSPFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TGainDSPFrm(QWidget *AParent = nullptr);

    void SetItem(TDSPItemC *AItem) { D = AItem; }
    TDSPItemC *Item() const { return D; }

    TLBar *cpGain;
    TSuButtonAcc *btOK;
    bool InitFinished = false;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TDSPItemC *D = nullptr;
    bool FShown = false;
};

// Close an open window of the kind and show a new one, modeless, for AItem.
void ShowCompressor(TDSPItemC *AItem);
void CloseCompressor();
TCompressorDSPFrm *CurrentCompressor();
void ShowGain(TDSPItemC *AItem);
void CloseGain();
TGainDSPFrm *CurrentGain();
