#pragma once
// "Related Artists": the one list of related artists the generator keeps for all
// presets, edited in place in the settings object the caller hands over (no Cancel), and
// its import and export as a settings text file.
#include "controls/formbase.h"
#include "core/gensettings.h"

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TSuButtonAcc;
class TSuMemo;

// True when no entry's Artist equals the trimmed name, without regard to case.
bool IsNewRelatedArtist(const TRelatedArtistsCol *AList, const QString &AName);

// One artist's related artists as text, one per line.
class TArtistListFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TArtistListFrm(QWidget *AParent = nullptr);
    QLabel *lbOnePerLine;
    TSuMemo *mArtists;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TRelatedArtistsFrm : public TFormEx
{
    Q_OBJECT
public:
    // ASettings: the generator settings whose RelatedArtists are edited (not owned).
    explicit TRelatedArtistsFrm(TComGenSettings *ASettings, QWidget *AParent = nullptr);

    void UpdateTree();
    // What the buttons do once their question is answered.
    void AddArtist(const QString &AName);
    void EditSelected();
    void DeleteSelected();
    // Raise on a file that cannot be written, read or parsed; the list is then unchanged.
    void ExportTo(const QString &AFileName) const;
    void ImportFrom(const QString &AFileName);

    QTreeWidget *tvArtists;
    TSuButtonAcc *btAdd, *btEdit, *btDelete, *btImportExport, *btOK;
    QMenu *pmTree, *pmImportExport;
    QLabel *sAddArtist, *sEnterArtistName;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    // The entry of the selected node (or of its parent); -1 for none.
    int SelectedEntry(bool *AIsArtistNode = nullptr) const;
    void NodeEdited(QTreeWidgetItem *AItem);
    void AskAdd();
    void AskExport();
    void AskImport();
    TComGenSettings *FSettings;
    bool FUpdating = false;
    bool FShown = false;
};
