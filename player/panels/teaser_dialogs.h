#pragma once
// The teaser editor (one "TEASER=" entry as controls, with the broadcast title and named
// presets of the whole entry) and the player-wide teaser settings window.
#include "controls/formbase.h"
#include "controls/suaccessible.h"
#include "core/signal.h"

#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class TPlayerIni;
class TTagsList;

class TTeaserFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TTeaserFrm(QWidget *AParent = nullptr);
    ~TTeaserFrm() override;

    // Reading builds the entry from the controls; writing fills the controls from an entry
    // (an empty text only checks both shuffle boxes; an entry that cannot be parsed
    // changes nothing).
    QString TeaserString() const;
    void SetTeaserString(const QString &AValue);

    // The preset folder ("Presets/Teasers/" of the data folder unless set).
    QString PresetFolder() const;
    void SetPresetFolder(const QString &AValue) { FPresetFolder = AValue; }
    // Writes the entry as preset AName (".prs" added); errors go to the error box.
    // False when nothing was written.
    bool SavePreset(const QString &AName);
    // Sets the entry from a preset file; a file that cannot be read is reported and
    // leaves the editor as after an empty entry.
    void LoadPreset(const QString &AFileName);
    void DeletePreset(const QString &AFileName);
    // The presets' names, sorted; what the Load and Delete menus list.
    QStringList PresetNames() const;
    void RebuildPresetMenus();
    // Shows an error text under the caption "Error" (the standard error box unless set).
    vc::SignalOf<void(const QString &AText)> OnErrorMessage;

    // Controls, as the window declares them.
    QLabel *lbStart, *lbTransition, *lbEnd;
    TSuEdit *edStart, *edTransition, *edEnd;
    TSuButtonAcc *btFStart, *btFTrans, *btFEnd;
    QGroupBox *gbTracks;
    QRadioButton *rbTracks0, *rbTracks1;
    QLabel *lbTracksAhead;
    TSuNumberBox *uTracksAhead;
    TSuEdit *edTrackFolder;
    TSuButtonAcc *btFSrc;
    QCheckBox *chSubfolders;
    QLabel *lbTrackCnt;
    TSuNumberBox *uTrackCnt;
    QCheckBox *chShuffle;
    QCheckBox *chAutoHook;
    QLabel *lbAutoHookLen, *lbAutoHookSec;
    TSuNumberBox *uAutoHookLen;
    QCheckBox *chShuffleTransition;
    QCheckBox *chTagsFilter;
    TTagsList *TagsList1;
    QLabel *lbBroadcastTitle;
    TSuComboBox *edBroadcastTitle;
    TSuButtonAcc *btOK, *Button7, *btHelp, *btSettings, *btPreset;
    QMenu *pmPreset, *miLoad, *miDelete, *PopupMenu1;
    QAction *miSelectFolder, *miSelectPlaylist, *miSelectFile;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void UpdateSourceEnabled();
    void UpdateAutoHookEnabled();
    void DropFileMenu(TSuButtonAcc *AButton, TSuEdit *AEdit);
    void SelectFile();
    void SelectPlaylist();
    void SelectFolder();
    void AskSavePreset();
    void ShowError(const QString &AText);

    QString FPresetFolder;
    TSuEdit *CurEdit = nullptr;
    bool FShown = false;
};

class TTeaserSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    // The settings edited are those of AIni (the process's player settings when null).
    explicit TTeaserSettingsFrm(TPlayerIni *AIni = nullptr, QWidget *AParent = nullptr);

    // Stores the boxes into the player settings (seconds to milliseconds, halves to even).
    void StoreSettings();

    QLabel *lbFadeIn, *lbMix, *lbFadeOut, *lbShort, *lbLong, *lbMinRating;
    TSuNumberBox *uFadeIn, *uMix, *uFadeOut, *uShort, *uLong, *nbMinRating;
    QCheckBox *chExcludeFT;
    TSuButtonAcc *btOK, *btCancel, *btHelp;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FIni;
    bool FShown = false;
};

// Opens the editor modally. True on OK with ATeaser the new entry and ATitle the broadcast
// title; false (both empty) otherwise. Flags: bit 0 hides "Settings...", bit 1 disables
// the broadcast title.
bool EditTeaser(QString &ATeaser, QString &ATitle, const QString &ATeaserIn, const QString &ATitleIn,
                uint32_t Flags);
// Opens the player-wide teaser settings modally.
void ShowTeaserSettings();
