#pragma once
// The small dialogs of a profile's block filling: the block intro or outro ("Select
// Track"), the sweepers that fill a block up to a desired length, and the separators
// between advertisements. Each is created, shown modally and freed by its caller.
#include "controls/formbase.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TSpotwrightIni;
class TSuNumberBox;

namespace vc::sw {

// Translates a window of this program from its section of the program's language file
// and gives it the default interface font.
void TranslateAdsWindow(QWidget *AForm, const QString &ASection);
// The folder picker at the field's folder; the chosen folder goes into the field.
void PickFolderInto(QLineEdit *AEdit);

} // namespace vc::sw

class TSelectTrackFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TSelectTrackFrm(QWidget *AParent = nullptr);

    // The chosen entry: the edit box shows it when shown; OK stores the box's text.
    QString Res;

    QLineEdit *Edit1;
    QCheckBox *chProcessTrackList;
    QPushButton *btTrackList, *btTrack, *btPlaylist, *btClear, *btOK, *btCancel;

    // Button actions (the buttons call these).
    void TrackListClicked();
    void OkClicked();

protected:
    void showEvent(QShowEvent *AEvent) override;
};

class TSweepersFrm : public TFormEx
{
    Q_OBJECT
public:
    // ASettings: the profile whose sweeper settings OK writes.
    explicit TSweepersFrm(TSpotwrightIni *ASettings, QWidget *AParent = nullptr);

    QCheckBox *chUseSweepers, *chGapKiller;
    QSpinBox *uMinutes, *uSeconds, *uMaxSweepers, *uMargin;
    QLineEdit *edFolder;
    QPushButton *btFolder, *btOK, *btCancel;
    QRadioButton *rbBestMatch, *rbRandom;

    void OkClicked();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TSpotwrightIni *FSettings;
    QButtonGroup *FSelection;
};

class TSeparatorsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TSeparatorsFrm(TSpotwrightIni *ASettings, QWidget *AParent = nullptr);

    QCheckBox *chUseSeparators;
    QLineEdit *edFolder;
    QPushButton *btFolder, *btOK, *btCancel;
    TSuNumberBox *nbProbability;

    void OkClicked();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TSpotwrightIni *FSettings;
};

// The block intro or outro: true after OK with the entry and its track-list flag.
bool ShowSelectTrackDialog(QString &AEntry, bool &AProcessTL, QWidget *AOwner = nullptr);
// The sweeper and separator dialogs write the profile's settings themselves on OK.
bool ShowSweepersDialog(TSpotwrightIni *ASettings, QWidget *AOwner = nullptr);
bool ShowSeparatorsDialog(TSpotwrightIni *ASettings, QWidget *AOwner = nullptr);
