#pragma once
// The track-information panel: the tags of the active playlist's focused (or a given) item
// in six edit boxes, its tag chips, file name, a media line and its artwork. Tags are read
// by one short-lived worker per display, at most five alive; a result is shown only when
// no newer read started meanwhile. Pictures are scaled in the helper process
// ("vellacast_helper --picresize"), which is listened to only as the process started here.
#include "core/playlistentry.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_programsettings.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TTagsList;
class THelperProcess;
class TPlaybackControl;

namespace vc {

constexpr UINT WM_FILEINFO_ARTWORK = WM_APP + 1;
constexpr UINT WM_FILEINFO_TRACKLIST_PICKED = WM_APP + 0xD6;

// The name shown in the file-name box for an item: a network address without its
// "user:password@" part, anything else as it is.
QString FileInfoDisplayName(const QString &AName);

// The file whose tags the panel shows (read by the tag workers under its lock).
QString GetCurrentFileName();
void SetCurrentFileName(const QString &AName);
// Tag workers alive now.
int TagThreadCount();

class TFileInfoArtwork;

class TFileInfoFr : public QWidget
{
    Q_OBJECT
public:
    explicit TFileInfoFr(const IProgramSettings &ASettings, QWidget *AParent = nullptr);
    ~TFileInfoFr() override;

    TPlaybackControl *FPlaybackControl = nullptr;

    // Shows item AIdx of the active playlist frame, -1 its focused row.
    void UpdateTagEdit(bool AForce, int AIdx, bool ANoStartTLThrd);
    void RefreshInfo() { UpdateTagEdit(true, -1, false); }
    void Initialize();
    void UpdateHeight();
    void SetFieldColor(const QColor &AColor);
    void ClearInfo();

    // ---- commands ----
    void SaveClick();
    void DiscardClick();
    // Writes APicture's bytes into the current file's tags; empty removes the artwork.
    bool WriteArtwork(const QByteArray &APicture);
    void ChangeArtworkClick();
    void RemoveArtworkClick();
    void SaveArtworkClick();
    void OpenFileLocationClick();
    void FillArtistTitleFromFileName();
    void ArtworkClick();

    // ---- what tests and the owner look at ----
    QLineEdit *ArtistBox() const { return artist; }
    QLineEdit *TitleBox() const { return title; }
    QLineEdit *AlbumBox() const { return album; }
    QLineEdit *YearBox() const { return year; }
    QLineEdit *CommentBox() const { return comm; }
    QComboBox *GenreBox() const { return ComboBox1; }
    QLineEdit *FileNameBox() const { return lbTagFileName; }
    QLabel *MediaLine() const { return mpinfo; }
    TTagsList *Chips() const { return TagsList1; }
    QToolButton *SaveButton() const { return btSaveTag2; }
    const QByteArray &Artwork() const { return FImgStream; }
    const QImage &ScaledPicture() const { return FPictureBmp; }
    QWidget *PictureBox() const;
    bool EditPending() const { return FTagEditPending; }
    uint32_t TagId() const { return FTagId; }
    // The helper's program (tests point it at the build's one).
    static void SetHelperProgram(const QString &AProgram);
    THelperProcess *Helper() const { return FHelper.get(); }
    HWND Handle() const { return FWnd; }

    // A read's result, on the main thread.
    void ApplyTagResult(uint32_t ATagId, const TPlaylistEntry &AEntry, const QString &AInfo, const QByteArray &APicture);

signals:
    // A read result was shown, a scaled picture arrived.
    void TagsShown();
    void PictureShown();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowEntry(const TPlaylistEntry &AEntry, const QString &AInfo);

    const IProgramSettings &FSettings;
    void StartTagRead();
    void SetEditPending();
    void ShowSaveButtons(bool AShow);
    void LayoutPanel();
    void FitInfoFont();
    void SendPictureToHelper();
    void ReceiveScaledPicture(const COPYDATASTRUCT &AData);
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);

    std::unique_ptr<THelperProcess> FHelper;
    QByteArray FImgStream;
    uint32_t FImageId = 0;
    uint32_t FTagId = 0;
    QImage FPictureBmp;
    int FTrackIdx = -2;
    bool FTagEditPending = false;
    bool FShowing = false; // boxes set by a read: their change is no edit
    QString FLastShownFileName;
    bool FArtworkDecodes = true;

    QWidget *Panel1 = nullptr;
    QGridLayout *GP = nullptr;
    TFileInfoArtwork *PaintBox1 = nullptr;
    QLineEdit *artist = nullptr, *year = nullptr, *title = nullptr, *album = nullptr, *comm = nullptr;
    QComboBox *ComboBox1 = nullptr;
    TTagsList *TagsList1 = nullptr;
    QLineEdit *lbTagFileName = nullptr;
    QLabel *mpinfo = nullptr;
    QList<QLabel *> FLabels;
    QToolButton *btSaveTag2 = nullptr, *btDiscard = nullptr;
    QMenu *PopupMenu1 = nullptr, *pmArtwork = nullptr;
    HWND FWnd = 0;
};

} // namespace vc
