#pragma once
// "Crossfades": how tracks are joined, for music (the profile's rule 1, "General") and for
// each user file type (rules from index 2). File-type edits reach the rule at once; the
// music values when the dialog closes. Modeless, at most one at a time.
#include "controls/formbase.h"

#include <QStyledItemDelegate>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TPlFileType;
class TProfile;
class TSuNumberBox;

namespace vc {

// What the dialog needs of the main window.
struct TCrossfadeHooks
{
    // Opens the options dialog at a row and sub-row; returns once it is closed.
    std::function<void(int ACat, int ASub)> OpenSettings;
    // After the close: the profile's automatic save.
    std::function<void()> ProfileChanged;
};

// Draws a file-type line on the rule's background (the playlist's when clNone) in the
// rule's font colour (the main font's when clNone), the name two pixels from the left.
// The colours come from the item's BackgroundRole and ForegroundRole.
class TFileTypeColorDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};

// The colours a file-type line is drawn in.
QColor FileTypeBackColor(const TProfile &AProfile, const TPlFileType &AType);
QColor FileTypeFontColor(const TProfile &AProfile, const TPlFileType &AType);

} // namespace vc

class TCrossfadeFrm : public TFormEx
{
    Q_OBJECT
public:
    TCrossfadeFrm(TProfile *AProfile, vc::TCrossfadeHooks AHooks, QWidget *AParent = nullptr);
    ~TCrossfadeFrm() override;

    QGroupBox *GroupBox5, *GroupBox7;
    QCheckBox *cbmusmix, *chDetectMix, *cbmusfade, *chFadeOutOnMix, *cbmusfadein;
    TSuNumberBox *musmix, *uMixThreshold, *musfade, *musin;
    QLabel *Label23, *lbMixDb, *Label24, *Label22;
    QComboBox *cbFileType;
    QPushButton *btnEditTypes;
    QCheckBox *cbjinmix, *chFTDetectMix, *cbjinfade, *chFTFadeOutOnMix, *cbjinfadein, *chFileTypeOverrideMix;
    TSuNumberBox *jinmix, *uFTMixThreshold, *jinfade, *jinfadein, *flOverrideMix;
    QLabel *Label25, *lb904, *Label26, *Label1, *lb0563;
    QPushButton *Button2, *Button1, *btEditSettings;

    // Blocks the write-back while the file-type controls are filled.
    bool SkipFTUpdate = false;

    // The file-type list from the profile's rules from index 2; the first one shown.
    void FillFileTypes();
    // Shows the selected file type's rule in its controls.
    void cbFileTypeChange();
    // A file-type control changed: its field (by the control's "Tag") is written.
    void cbjinmixClick(QObject *ASender);
    void UpdateEnabledStates();
    // The music controls into rule 1.
    void WriteMusic();
    void btnEditTypesClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

public:
    void done(int AResult) override;

private:
    TPlFileType *SelectedType() const;
    TProfile *FProfile;
    vc::TCrossfadeHooks FHooks;
    bool FShown = false;
    bool FClosed = false;
};

// The open dialog, null when none.
TCrossfadeFrm *CrossfadeFrm();
// Makes the dialog (a window of its own over AParent, which frees it at the latest) when none is open and shows it; raises the open one.
void ShowCrossfadesDialog(QWidget *AParent, TProfile *AProfile, vc::TCrossfadeHooks AHooks);
