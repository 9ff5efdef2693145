#pragma once
// The repeat-protection dialogs of the generator's settings page: artist matching and its
// compare test, playlist-window tracks, and the multiple-artists dialog bound to a
// preset and the generator settings. Each edits only the objects it is handed, on OK.
#include "controls/formbase.h"
#include "core/gensettings.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QWidget;
class TSuButtonAcc;
class TSuEdit;
class TSuNumberBox;

// "Compare": the similarity of two artist names as the engine computes it.
class TfrmCategories : public TFormEx
{
    Q_OBJECT
public:
    explicit TfrmCategories(QWidget *AParent = nullptr);
    TSuEdit *Edit1, *Edit2;
    QLabel *Label3, *sMatch;
    TSuButtonAcc *btOK;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Compare();
    bool FShown = false;
};

class TMatchingFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TMatchingFrm(TGenSettings *APreset, QWidget *AParent = nullptr);
    QLabel *Label6;
    QSpinBox *uComparePercent;
    TSuButtonAcc *Button2, *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TGenSettings *FPreset;
    bool FShown = false;
};

class TPlaylistOptionsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TPlaylistOptionsFrm(TGenSettings *APreset, QWidget *AParent = nullptr);
    TSuNumberBox *nbMaxTracks, *nbMaxMinutes;
    QCheckBox *chStartTime;
    TSuButtonAcc *Button1, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TGenSettings *FPreset;
    bool FShown = false;
};

// The multiple-artists dialog on the preset's DontRepeatArtistUseMultiple and the
// generator settings' ArtistSeparator; true after OK (the preset is then modified).
bool ShowGenMultipleArtists(TGenSettings *APreset, TComGenSettings *ACom, QWidget *AParent = nullptr);
