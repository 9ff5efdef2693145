#pragma once
// "Track List Preset": edits a track-list preset (repeat-protection rules) and keeps it
// as a ".ttprs" file; presets are saved, loaded and deleted through the "Preset" menu.
#include "controls/formbase.h"

#include <memory>

class QLabel;
class QMenu;
class QAction;
class TfrRepeatProtection;
class TPresetManager;
class TSuButtonAcc;
class TTrackListPreset;

class TFrmTrackListPreset : public TFormEx
{
    Q_OBJECT
public:
    explicit TFrmTrackListPreset(QWidget *AParent = nullptr);
    ~TFrmTrackListPreset() override;

    void SetPresetFN(const QString &AFileName);
    // Reads the file into the preset and shows it; an unreadable file is reported
    // ("Error loading Track List preset: %s") and the values shown stay as they were.
    bool LoadPreset(const QString &AFileName);
    // The controls into the preset, written to the file; false (reported) when it failed.
    bool SavePreset(const QString &AFileName);
    // "Save...": asks for a name; false when cancelled or the name cannot be used.
    bool SavePresetAs();

    QString PresetFN() const { return FPresetFN; }
    TTrackListPreset *Preset() const { return FPreset; }
    TPresetManager *PresetManager() const { return FPresetManager.get(); }

    QLabel *lbPresetName;
    TSuButtonAcc *btPreset;
    QMenu *PopupMenu1;
    QAction *miSave;
    QMenu *miLoad;
    QMenu *miDelete;
    TfrRepeatProtection *Fr;
    TSuButtonAcc *btOK, *btCancel;

private:
    void InitPresetManager();
    void OkClicked();

    TTrackListPreset *FPreset; // owned (child)
    QString FPresetFN;
    std::unique_ptr<TPresetManager> FPresetManager;
};
