#pragma once
// The player-wide automatic gain control window: on or off, target and silence levels,
// change amount and delay, pre-scanning, and presets in ".prs" files. It edits the live
// automatic-gain record (AutoAmpParams) and hands every change to the playbacks through
// the data module. One instance, created on first show. Main thread only.
#include "controls/formbase.h"

#include <QString>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class TdmPlayer;
class TLBar;
class TPresetManager;
class TSuButtonAcc;

class TAutoAmpFrm : public TFormEx
{
    Q_OBJECT
public:
    // ADm receives the changes (DoUpdateAutoAmp); none: the record changes only.
    explicit TAutoAmpFrm(TdmPlayer *ADm, QWidget *AParent = nullptr);
    ~TAutoAmpFrm() override;

    // The controls from the live record, then applied (values outside the bars' ranges
    // are brought within them).
    void ShowValues();
    void Reset();
    // A preset file chosen in the Load menu. A missing file is ignored; a file with a value
    // that is not a finite number is refused (the user is told) and the record kept.
    void LoadPreset(const QString &AFileName);
    bool SavePreset(const QString &AName);
    void RefreshPresetMenus();
    static QString PresetFileName(const QString &AName);

    TLBar *datarg, *daquiet, *darate, *dadelay;
    QCheckBox *chOn, *chAutoAmpPrescan;
    TSuButtonAcc *btReset, *btOK, *btPreset;
    QMenu *pmPreset, *Load1, *Delete1;
    QAction *Save1;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void datargChange();
    void Apply();
    void SaveClicked();

    TdmPlayer *FDm;
    std::unique_ptr<TPresetManager> FPresetManager;
    bool FPresetLoaded = false;
    bool FShown = false;
};

// Creates the window on first use and shows it; later calls show it again.
void ShowAutoAmpWindow(TdmPlayer *ADm);
// The open window; nil when none.
TAutoAmpFrm *CurrentAutoAmpWindow();
