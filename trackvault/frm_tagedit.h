#pragma once
// "Tag editor": the tags and stored information of the tracks selected in the library list.
// One track selected: its values are shown and applied as shown, empty fields included, and
// Prev/Next (Page Up/Down) move through the list saving each track before leaving it.
// Several selected: the window starts empty and only what is filled in is applied to each.
#include "controls/formbase.h"
#include "core/playlistentry.h"
#include "core/uihelpers.h"

#include <QByteArray>
#include <QImage>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class QWidget;
class TProfile;
class TSuConfirmCheckBox;
class TTagsList;

namespace vc::tv {
class TLibraryModel;
}

class TTagEditFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TTagEditFrm(QWidget *AOwner = nullptr);
    ~TTagEditFrm() override;

    // The list whose selection is edited.
    void SetLV(QTreeView *ALV, vc::tv::TLibraryModel *AModel);
    // The file types offered (none: only "Music").
    void SetProfile(const TProfile *AProfile);
    // The tag chips' colour, as the library window's.
    void SetTagsColor(TColor AColor);

    void LoadTrack();
    void ReadControls();
    void ApplyToSelected();
    void ShowEntry(bool AMulti);
    void RedrawArtwork();
    // Writes the held picture as the file's artwork, or removes it when none is held.
    bool WriteArtwork(const QString &AFileName);
    void Button1Click();
    void StepClick(int AStep);
    void ChangeArtwork(const QString &APictureFile);
    void RemoveArtwork();

    // What ReadControls made of the window.
    const TPlaylistEntry &Values() const { return T; }
    bool ArtworkModified() const { return FArtworkModified; }
    const QByteArray &Artwork() const { return FArtwork; }
    bool HasArtwork() const { return FHasArtwork; }
    const QString &FileName() const { return FFilename; }
    int CustomFieldCnt = 0;

    QLineEdit *artist, *title, *album, *year, *comm, *edAlbumArtist, *edPublisher, *edComposer, *edCopyright,
        *edTrackNum, *edPlaycount;
    QLineEdit *edCF[5];
    QLabel *lbCF[5];
    QComboBox *cbGenre, *ComboBox2, *ComboBox3, *cbLanguage, *cbFiletypeId, *cbStartMonth, *cbStartDay, *cbEndMonth,
        *cbEndDay;
    QCheckBox *chNoChangeFT, *chDisableSong, *chClearPlaycount;
    TSuConfirmCheckBox *CheckBox1;
    TTagsList *TagsList1;
    QWidget *pnCF, *PaintBox1;
    QLabel *Label7;
    QPushButton *Button25, *Button3, *btPrev, *btNext, *btPrelisten, *Button1, *Button2;
    QToolButton *btArtworkEdit, *btArtworkSave, *btArtworkRemove;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormShow();
    void FillDays(QComboBox *AMonth, QComboBox *ADay);
    QList<int> SelectedRows() const;
    QString FileTypeId(int AEntry) const;

    TPlaylistEntry T;
    QTreeView *FLV = nullptr;
    vc::tv::TLibraryModel *FModel = nullptr;
    const TProfile *FProfile = nullptr;
    QImage FArtworkBmp;
    QByteArray FArtwork;
    bool FHasArtwork = false;
    bool FArtworkModified = false;
    QString FFilename;
    QString FClearText = QStringLiteral("(clear)");
    bool FShown = false;
};
