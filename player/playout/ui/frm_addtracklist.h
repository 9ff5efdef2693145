#pragma once
// "Add Track List": builds or edits a track-list entry ("source*FLAGS|preset"), or the
// scheduler command that advances a series ("series advance source*FLAGS").
#include "controls/formbase.h"
#include "core/playlistentry.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class TSuButtonAcc;

class TfrmAddTrackList : public TFormEx
{
    Q_OBJECT
public:
    // Flag bits the dialog sets.
    static constexpr int32_t tlRandom = 0x01;
    static constexpr int32_t tlSubfolders = 0x04;
    static constexpr int32_t tlIgnoreRepeat = 0x08;
    static constexpr int32_t tlSeries = 0x10;

    explicit TfrmAddTrackList(QWidget *AParent = nullptr);
    ~TfrmAddTrackList() override;

    // The names of the track-list presets, sorted; nothing selected afterwards.
    void FillPresetList();
    // Controls from an existing entry; bits the dialog does not show are dropped.
    void PreFill(const QString &S);
    // Runs UpdateControls and clears FPosChanged; call before showing.
    void PrepareToShow();
    void UpdateControls();
    int32_t GetFlags() const;
    // "source*FLAGS" with the fewest hex digits.
    static QString MakeEntry(const QString &ASource, int32_t AFlags);
    static QString MakeSeriesCommand(const QString &ASource, int32_t AFlags);

    int32_t FPosition = 1;
    bool FPosChanged = false;
    QList<TLibraryListItem> FLibraryList;
    QString _res;
    bool EventRes = false;

    QLineEdit *Edit1;
    TSuButtonAcc *btSelectPlaylist, *btSelectFolder, *btSelectLibrary;
    QMenu *pmLibrary;
    QLabel *lbDescription;
    QRadioButton *rbRandom, *rbInOrder, *rbSeries;
    QCheckBox *chRecurse, *chIgnoreRepeat;
    TSuButtonAcc *btRepeatProtection;
    QCheckBox *chUsePreset;
    QComboBox *cbPresetList;
    TSuButtonAcc *btPresets;
    QLabel *lbPosition;
    QSpinBox *nbPosition;
    TSuButtonAcc *btCreateEvent, *btOK, *btCancel, *btHelp;

    // Button actions (the buttons call these).
    void OkClicked();
    void CreateEventClicked();
    // Rebuilds the library menu from the track database; false when no database is open.
    bool FillLibraryMenu();

private:
    void SelectPlaylist();
    void SelectFolderClicked();
    void EditPresets();
};

// Opens the dialog for a new entry (AExisting null) or for an existing one; true with the
// entry in ARes when it closed with OK, else false with ARes empty.
// With AEventRes the dialog runs in event mode: "Create event..." closes it with the
// "series advance" command as its result.
bool ShowAddTrackListDialog(QString &ARes, const QString *AExisting = nullptr, QWidget *AOwner = nullptr,
                            bool AEventRes = false);
