#pragma once
// The File Types card of the options dialog: the profile's user file types (entries from
// index 2) in a list, the selected one in the editor below. Every edit is written into the
// type at once, so Cancel does not undo it (the card says so).
#include <QColor>
#include <QObject>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QWidget;
class TFileTypesArray;
class TPlFileType;
class TProfile;
class TfrmSettings;

class TFileTypesPage : public QObject
{
    Q_OBJECT
public:
    TFileTypesPage(TfrmSettings *AForm, QWidget *ACard, TProfile *AProfile);

    QListWidget *ListView1;
    QPushButton *BitBtn8, *BitBtn9, *Button8;
    QLineEdit *ed_Name, *ed_ID, *edFileTypeFolder, *edFTTitleFormat;
    QComboBox *cbIdentSearch, *cbFTTitle;
    QLabel *Panel1; // the colour sample "Abcd"
    QSlider *tb_adamp;
    QLabel *lbAmpValue;
    QCheckBox *chFileTypeReport, *chFTVoiceTrack, *chFTMusic, *chUseFTBed, *chFTSetArtwork, *chFTDoNotUpdatePlaycount,
        *chFTNoDSP, *chFTSkipAfterEvent, *chSkipAfterFT, *chSkipBeforeFT;
    QPushButton *btSelectFTFolder, *btSelectFTBed, *btSelectFT, *btSelectFT2, *btFTSelectArtwork;
    QMenu *PopupMenu1;
    // The editor's controls that follow the selection.
    QList<QWidget *> EditorControls;

    // No edit is stored while the editor is filled.
    bool FileTypeEditorLoading = false;
    // The colour dialog (tests answer it).
    std::function<bool(QColor &AColor, QStringList &ACustomColors)> PickColor;

    void FillFileTypeList(bool ASelectFirst);
    void ShowSelectedFileType();
    void ed_NameChange();
    void BitBtn8Click();
    void BitBtn9Click();
    void Button8Click();
    // The sample's colours from the colour dialog (ABackground: its background).
    void ChangeColor(bool ABackground);
    // The selected type moves to the row ATo (a drop onto that row).
    void MoveSelectedTo(int ATo);
    void btSelectFTFolderClick();
    void btSelectFTBedClick();
    void btSelectFTClick(bool ABefore);
    void btFTSelectArtworkClick();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TPlFileType *Selected() const;
    void SetSample(const QColor &AFont, const QColor &ABack);
    void UpdateEnabledStates();
    void ColorRow(int ARow);
    TfrmSettings *F;
    TProfile *FProfile;
    QColor FFont, FBack; // the sample's colours
};

namespace vc {

// The identifier of a new type: the first ":FTypeNN" (from N, the number of entries with
// the new one) that no type has, compared without regard to case.
QString NewFileTypeId(const TFileTypesArray &ATypes, int AN);

} // namespace vc
