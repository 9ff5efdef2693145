/*
 * Shows the tag fields and cover of one playlist row and writes edits back to its file.
 * UpdateTagEdit settles which file is meant and stores its name in a lock-guarded global;
 * StartTagRead reads it on a worker, and ApplyTagResult fills the boxes on the main thread. The
 * cover takes a second path: its raw bytes go to a helper process, and the scaled bitmap comes
 * back through ReceiveScaledPicture. Both paths carry a counter, so that an answer for an earlier
 * row is dropped. Once the user edits a box, UpdateTagEdit leaves the panel alone until the
 * pending flag is lowered again, as saving and discarding do.
 */
#include "player/panels/fr_fileinfo.h"

#include "audio/engine_url.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/mainthread.h"
#include "core/entrykinds.h"
#include "core/picturescale.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/tags_helperlink.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "platform/winapi/cmdline.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/broadcast/broadcast_artwork.h"
#include "player/broadcast/ui/artworksave.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_coverview.h"
#include "player/panels/panel_workers.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_uac.h"

#include <iterator>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vc {

namespace {

// Guards GCurrentFileName, which the main thread sets while a tag worker may be reading it.
QMutex GNameLock;
QString GCurrentFileName;
// Reads in progress, counted over all panels: raised on the main thread in StartTagRead, lowered
// by the worker, hence atomic.
std::atomic<int> GTagThreadCount{0};
// Tick of the latest start. A plain integer is enough because only StartTagRead touches it, never
// the worker.
int64_t GTagThreadStarted = 0;
// When empty, the constructor looks for the helper beside the application.
QString GHelperProgram;

// With this many reads counted, StartTagRead returns without starting or queueing another.
constexpr int MaxTagThreads = 5;

} // namespace

QString GetCurrentFileName()
{
    // The copy is made while the lock is held, so a later SetCurrentFileName does not alter the
    // string the caller got.
    QMutexLocker l(&GNameLock);
    return GCurrentFileName;
}

void SetCurrentFileName(const QString &AName)
{
    QMutexLocker l(&GNameLock);
    GCurrentFileName = AName;
}

int TagThreadCount()
{
    return GTagThreadCount.load();
}

QString FileInfoDisplayName(const QString &AName)
{
    // A stream's login is never shown.
    return IsURL(AName) ? GetStreamURL(AName, true) : AName;
}

// The artwork box: the scaled picture, or a placeholder.
class TFileInfoArtwork : public QWidget
{
public:
    TFileInfoArtwork(TFileInfoFr *AOwner, QWidget *AParent) : QWidget(AParent), FOwner(AOwner)
    {
        setObjectName(QStringLiteral("PaintBox1"));
        // The box keeps this fixed square size, and SendPictureToHelper asks for a picture of just
        // that size.
        const int s = ScaleByDPI(83);
        setFixedSize(s, s);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The picture is drawn unscaled from the top left corner, since the helper has already
        // fitted it. Until it arrives, and for a file without a cover, the placeholder is drawn.
        QPainter p(this);
        if (!FOwner->ScaledPicture().isNull())
            p.drawImage(0, 0, FOwner->ScaledPicture());
        else
            p.drawImage(0, 0, CreatePlaceholderArtwork(width(), height()));
    }
    void mouseReleaseEvent(QMouseEvent *AEvent) override
    {
        QWidget::mouseReleaseEvent(AEvent);
        // The release must fall inside the box, so dragging off before letting go cancels the
        // click.
        if (rect().contains(AEvent->position().toPoint()) && AEvent->button() == Qt::LeftButton)
            FOwner->ArtworkClick();
    }

private:
    TFileInfoFr *FOwner;
};

void TFileInfoFr::SetHelperProgram(const QString &AProgram)
{
    // Read once, in the constructor: it has to be set before the panel is created and does not
    // affect one that exists.
    GHelperProgram = AProgram;
}

TFileInfoFr::TFileInfoFr(const IProgramSettings &ASettings, QWidget *AParent)
    : QWidget(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("FileInfoFr"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(Panel1);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    PaintBox1 = new TFileInfoArtwork(this, Panel1);
    row->addWidget(PaintBox1, 0, Qt::AlignTop);

    auto *grid = new QGridLayout;
    GP = grid;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    // Builds one editable field. It listens to textEdited, which Qt raises for the user's typing
    // but not for setText, so filling the box from a file does not count as an edit.
    auto box = [this](const char *AName) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QLatin1String(AName));
        e->setFrame(false);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this] { SetEditPending(); });
        return e;
    };
    // The order of the calls matters: FLabels is later matched by index with the buddy fields, and
    // UpdateHeight takes even entries for the left caption column and odd ones for the right.
    auto label = [this](const char *AText) {
        auto *l = new QLabel(QLatin1String(AText), Panel1);
        FLabels << l;
        return l;
    };
    artist = box("artist");
    year = box("year");
    title = box("title");
    album = box("album");
    comm = box("comm");
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setFrame(false);
    // The keyboard focus sits in the combo box's inner line edit, so the filter for Return and
    // Escape must go there and not on the combo box.
    ComboBox1->lineEdit()->installEventFilter(this);
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { SetEditPending(); });
    TagsList1 = new TTagsList(Panel1);
    TagsList1->setObjectName(QStringLiteral("TagsList1"));
    TagsList1->SetAddButtonCaption(QStringLiteral("..."));
    TagsList1->SetHideDelButton(true);
    TagsList1->SetReplaceOnSelect(true);
    // Changes raised while ShowEntry fills the list are not edits of the user.
    TagsList1->OnTagsChanged.connect([this](QObject *) {
        if (!FShowing)
            SetEditPending();
    });
    // The edit is marked before the list is loaded, so that an UpdateTagEdit arriving meanwhile
    // leaves the panel as it is.
    TagsList1->OnAddButtonClick.connect([this](QObject *) {
        SetEditPending();
        LoadTagsList();
    });
    // Not made with box(): it is read-only, so it needs neither the edit signal nor the Return and
    // Escape keys.
    lbTagFileName = new QLineEdit(Panel1);
    lbTagFileName->setObjectName(QStringLiteral("lbTagFileName"));
    lbTagFileName->setReadOnly(true);
    lbTagFileName->setFrame(false);
    grid->addWidget(label("Artist"), 0, 0);
    grid->addWidget(artist, 0, 1);
    grid->addWidget(label("Year"), 0, 2);
    grid->addWidget(year, 0, 3);
    grid->addWidget(label("Title"), 1, 0);
    grid->addWidget(title, 1, 1);
    grid->addWidget(label("Genre"), 1, 2);
    grid->addWidget(ComboBox1, 1, 3);
    grid->addWidget(label("Album"), 2, 0);
    grid->addWidget(album, 2, 1);
    grid->addWidget(label("Comment"), 2, 2);
    grid->addWidget(comm, 2, 3);
    grid->addWidget(label("Tags"), 3, 0);
    grid->addWidget(TagsList1, 3, 1);
    grid->addWidget(label("File Name"), 3, 2);
    grid->addWidget(lbTagFileName, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    row->addLayout(grid, 1);
    // A reader names each field after the caption before it.
    {
        // Must stand in the order of the label() calls above: Artist, Year, Title, Genre, Album,
        // Comment, Tags, File Name. A caption added or moved there needs the same change here.
        QWidget *fields[] = {artist, year, title, ComboBox1, album, comm, TagsList1, lbTagFileName};
        for (int i = 0; i < FLabels.size() && i < int(std::size(fields)); ++i)
            FLabels[i]->setBuddy(fields[i]);
    }

    auto *right = new QVBoxLayout;
    mpinfo = new QLabel(Panel1);
    mpinfo->setObjectName(QStringLiteral("mpinfo"));
    mpinfo->setWordWrap(true);
    mpinfo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    mpinfo->hide();
    right->addWidget(mpinfo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btSaveTag2 = new QToolButton(Panel1);
    btSaveTag2->setObjectName(QStringLiteral("btSaveTag2"));
    btSaveTag2->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    btSaveTag2->setText(QStringLiteral("Save"));
    btSaveTag2->setToolTip(QStringLiteral("Save"));
    btDiscard = new QToolButton(Panel1);
    btDiscard->setObjectName(QStringLiteral("btDiscard"));
    btDiscard->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    btDiscard->setText(QStringLiteral("Discard"));
    btDiscard->setToolTip(QStringLiteral("Discard changes"));
    buttons->addWidget(btSaveTag2);
    buttons->addWidget(btDiscard);
    right->addLayout(buttons);
    row->addLayout(right);
    ShowSaveButtons(false);
    connect(btSaveTag2, &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(btDiscard, &QToolButton::clicked, this, [this] { DiscardClick(); });

    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("Open File Location")), &QAction::triggered, this,
            [this] { OpenFileLocationClick(); });
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("Extract artist/title from filename")), &QAction::triggered, this,
            [this] { FillArtistTitleFromFileName(); });
    PopupMenu1->addSeparator();
    const char *edits[] = {"Undo", "Cut", "Copy", "Paste", "Delete", "Select All"};
    // The index is captured by value, as each action needs its own. The command goes to the line
    // edit that has the keyboard focus; with the focus on another kind of widget it does nothing.
    for (int i = 0; i < 6; ++i)
        connect(PopupMenu1->addAction(QLatin1String(edits[i])), &QAction::triggered, this, [i] {
            auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (!e)
                return;
            switch (i) {
            case 0: e->undo(); break;
            case 1: e->cut(); break;
            case 2: e->copy(); break;
            case 3: e->paste(); break;
            case 4: e->del(); break;
            default: e->selectAll(); break;
            }
        });
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenu1->exec(Panel1->mapToGlobal(APos)); });
    pmArtwork = new QMenu(this);
    connect(pmArtwork->addAction(QStringLiteral("Change...")), &QAction::triggered, this,
            [this] { ChangeArtworkClick(); });
    connect(pmArtwork->addAction(QStringLiteral("Save...")), &QAction::triggered, this,
            [this] { SaveArtworkClick(); });
    pmArtwork->addSeparator();
    connect(pmArtwork->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this] { RemoveArtworkClick(); });
    connect(PaintBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { pmArtwork->exec(PaintBox1->mapToGlobal(APos)); });

    AllowMessageBetweenPrograms(WM_FILEINFO_TRACKLIST_PICKED);
    // This window receives the panel's own WM_FILEINFO_ARTWORK posts and is handed to the track
    // list for its answer to a pick. It belongs to the panel and is released in the destructor.
    FWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); },
                        QStringLiteral("TFileInfoFr"));
    const QString helper =
        GHelperProgram.isEmpty() ? QDir(AppDir()).filePath(QStringLiteral("vellacast_helper")) : GHelperProgram;
    // The path is quoted because it may contain spaces; the switch is added outside the quotes so
    // that it stays an argument of its own.
    FHelper = std::make_unique<THelperProcess>(QuoteCommandLineArg(helper) + QStringLiteral(" --picresize WNDHANDLE"),
                                               false);
    FHelper->FOnlyOwnHelper = true;
    // Both callbacks capture this, so the helper must not outlive the panel.
    FHelper->FInitCallback = [this] { SendPictureToHelper(); };
    FHelper->FCopyDataCallback = [this](HWND, const COPYDATASTRUCT &AData) { ReceiveScaledPicture(AData); };
    // Stays disabled until UpdateTagEdit finds a playable row.
    Panel1->setEnabled(false);
}

TFileInfoFr::~TFileInfoFr()
{
    // The helper goes first because its callbacks still use the panel; the message window follows.
    FHelper.reset();
    if (FWnd)
        DeallocateHWnd(FWnd);
}

QWidget *TFileInfoFr::PictureBox() const
{
    return PaintBox1;
}

void TFileInfoFr::Initialize()
{
    if (const TProfileStd *p = FSettings.LoadedProfile(); p && p->WindowFont) {
        const QFont f = p->WindowFont->ToQFont();
        // Every line edit and label below the panel gets the profile's font. That includes mpinfo,
        // so its smaller font has to be set after this loop.
        for (QWidget *w : findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QLabel *>(w))
                w->setFont(f);
        QFont small = f;
        // The information text is capped at 9 points: a 12 point profile font gives 9, an 8 point
        // one stays 8.
        if (small.pointSizeF() > 9)
            small.setPointSizeF(9);
        mpinfo->setFont(small);
    }
    const QString tags = GetTagsListFileName();
    if (!tags.isEmpty() && TTagsList::HasTagListLoader())
        TagsList1->SetTagsFN(tags);
    TagsList1->ShowButtons(false);
    LayoutPanel();
}

void TFileInfoFr::UpdateHeight()
{
    // Each label column as wide as its widest caption; the value columns share the rest.
    const QFontMetrics fm(font());
    int widths[2] = {0, 0}; // labels alternate between the two label columns
    // Entries 0, 2, 4 and 6 (Artist, Title, Album, Tags) set the first width, entries 1, 3, 5 and
    // 7 (Year, Genre, Comment, File Name) the second.
    for (int i = 0; i < FLabels.size(); ++i)
        widths[i % 2] = std::max(widths[i % 2], fm.horizontalAdvance(FLabels[i]->text()));
    GP->setColumnMinimumWidth(0, widths[0] + ScaleByDPI(28));
    GP->setColumnMinimumWidth(2, widths[1] + ScaleByDPI(28));
    for (int r = 0; r < 4; ++r)
        GP->setRowStretch(r, 1);
    LayoutPanel();
}

void TFileInfoFr::SetFieldColor(const QColor &AColor)
{
    for (QWidget *w : QList<QWidget *>{artist, title, album, year, comm, ComboBox1, lbTagFileName, mpinfo}) {
        QPalette p = w->palette();
        // Line edits draw with the Text role and labels with WindowText; setting both lets one
        // loop serve all the fields.
        p.setColor(QPalette::Text, AColor);
        p.setColor(QPalette::WindowText, AColor);
        w->setPalette(p);
    }
}

void TFileInfoFr::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutPanel();
}

void TFileInfoFr::LayoutPanel()
{
    const int w = Panel1->width();
    // Where ScaleByDPI leaves values unchanged, a 1000 wide panel allows 1000 - 791 = 209 for the
    // text, while an 800 wide one would leave 9 and so gets the minimum of 135.
    mpinfo->setMaximumWidth(std::max(ScaleByDPI(135), w - ScaleByDPI(85 + 700 + 6)));
    FitInfoFont();
}

void TFileInfoFr::FitInfoFont()
{
    QFont f = mpinfo->font();
    // Takes off one point at a time until the wrapped text fits the label's height. From 9 points
    // it can go to 8, 7 and 6 and then stops, even if the text is still too tall; six rounds bound
    // the loop for large fonts.
    for (int i = 0; i < 6; ++i) {
        // The rectangle sets the wrapping width; the result may be taller than it, which is how an
        // overflow shows.
        const QRect r = QFontMetrics(f).boundingRect(QRect(0, 0, mpinfo->width() + 2, mpinfo->height() + 2),
                                                     Qt::TextWordWrap, mpinfo->text());
        if (r.height() <= mpinfo->height() || f.pointSizeF() <= 6)
            break;
        f.setPointSizeF(f.pointSizeF() - 1);
    }
    mpinfo->setFont(f);
}

void TFileInfoFr::ShowSaveButtons(bool AShow)
{
    btSaveTag2->setVisible(AShow);
    btDiscard->setVisible(AShow);
}

void TFileInfoFr::SetEditPending()
{
    // ShowEntry raises FShowing while it fills the fields, and changes made then are not the
    // user's.
    if (FShowing)
        return;
    // From here on UpdateTagEdit returns early, so moving to another row does not overwrite what
    // was typed.
    FTagEditPending = true;
    ShowSaveButtons(true);
}

// ---- display ---------------------------------------------------------------------------------

void TFileInfoFr::UpdateTagEdit(bool AForce, int AIdx, bool ANoStartTLThrd)
{
    // AIdx is a row, or -1 for the focused one. AForce reads again even when the name is the one
    // last shown. ANoStartTLThrd is set when a track list's pick has come back, so that no second
    // pick is started.
    VC_ASSERT_MAIN_THREAD();
    // -2 means no pick is awaited. It is set ahead of every return below, so each new call cancels
    // an earlier wait; -1 could not serve, as it stands for the focused row.
    FTrackIdx = -2;
    IPlaylistFrame *fr = FPlaybackControl ? FPlaybackControl->PlaylistFr() : nullptr;
    if (!isVisible() || !fr || !fr->Playlist() || FTagEditPending)
        return;
    ShowSaveButtons(false);
    const TPlaylist *pl = fr->Playlist();
    const int count = pl->Count();
    const bool inRange = AIdx >= 0 && AIdx <= count - 1;
    const int focused = fr->FocusedRow();
    // A first, loose test that the checks below narrow. With 10 rows and row 3 focused, AIdx -1
    // passes here and row 3 is then tested; AIdx 12 also passes here but fails the last check.
    // GetPlaylistItem is thus called only with an index inside the list.
    bool ok = focused >= 0 || inRange;
    if (ok && inRange)
        ok = pl->GetPlaylistItem(AIdx)->Playable();
    if (ok && AIdx == -1 && focused >= 0)
        ok = focused < count && pl->GetPlaylistItem(focused)->Playable();
    if (ok && AIdx != -1)
        ok = inRange;
    if (!ok) {
        // The name is emptied before ClearInfo because ShowEntry reads it for the file name box.
        // Forgetting the last shown name lets the same track be read again when it is next
        // selected.
        SetCurrentFileName({});
        FLastShownFileName.clear();
        ClearInfo();
        FTagEditPending = false;
        Panel1->setEnabled(false);
        return;
    }
    Panel1->setEnabled(true);
    const TPlaylistItem *item = pl->GetPlaylistItem(AIdx == -1 ? focused : AIdx);
    const QString fn = item->T.Filename;
    SetCurrentFileName(fn);
    QString name;
    TPlayback *pb = FPlaybackControl->MainPlayback();
    // The row being played keeps its own name, so a track list that is on air is not asked for a
    // next track here.
    if (pb && pb->CurrentPlaylist() == pl && pb->CurrentTrack() == item) {
        name = pb->CurrentTrack()->T.Filename;
    } else if (IsTrackListEntry(fn)) {
        TTrackList &tl = CommonTrackList();
        const bool selected = tl.TrackSelected(fn);
        if (selected || FSettings.Player().TrackListSelectTrackOnTrackInfo) {
            // A track list that has already picked answers at once. Otherwise the pick runs on a
            // thread and its message brings WndProc back here with ANoStartTLThrd set; if there is
            // still no pick then, a text is shown instead of starting another, which could go
            // round without end.
            if (selected) {
                name = tl.GetNextTrack(fn, false, true);
            } else if (ANoStartTLThrd) {
                name = QStringLiteral("(unable to get next track) ") + fn;
            } else {
                tl.GetNextTrackThrd(FWnd, fn, false, true);
                // Remembers which row the answer is for. AIdx may be -1, and then the row focused
                // when the answer arrives is used.
                FTrackIdx = AIdx;
                name = QStringLiteral("(please wait...) ") + fn;
            }
        } else {
            name = fn;
        }
    } else {
        name = fn;
    }
    if (!name.isEmpty())
        SetCurrentFileName(name);
    if (!IsURL(fn))
        SetCurrentFileName(ExpandDateMacros(GetCurrentFileName(), false, false, 0));
    // Updating again on the same plain file stops here, so it costs no new read unless AForce is
    // set.
    if (!AForce && GetCurrentFileName() == FLastShownFileName)
        return;
    // The old cover is dropped at once, so it does not stand beside the new row's name while the
    // read runs.
    FPictureBmp = QImage();
    PaintBox1->update();
    FLastShownFileName = fn;
    StartTagRead();
}

void TFileInfoFr::StartTagRead()
{
    // Reads that hang must not block the panel for good: when the last start is over 2000 ms ago
    // the count begins again at 0. If five hung reads end after that and one new read was started,
    // the count falls to 1 - 5 = -4, and the test for a negative value puts it right at the next
    // start.
    if (GetTickCountMS() - GTagThreadStarted > 2000 || GTagThreadCount.load() < 0)
        GTagThreadCount.store(0);
    if (GTagThreadCount.load() >= MaxTagThreads)
        return;
    // Only the newest number is accepted by ApplyTagResult, so reads may finish in any order.
    const uint32_t id = ++FTagId;
    GTagThreadCount.fetch_add(1);
    GTagThreadStarted = GetTickCountMS();
    // The panel may be destroyed while the worker runs. The pointer is only carried along by the
    // worker and is tested on the main thread.
    QPointer<TFileInfoFr> self(this);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    StartPanelWorker(QStringLiteral("GetTagInfoThrd"), stop, [self, id, stop] {
        TPlaylistEntry t;
        QBuffer picture;
        picture.open(QIODevice::ReadWrite);
        QString info;
        if (!stop->load()) {
            // A read that fails still hands over, so the panel shows at least the name.
            try {
                // The name is fetched when the worker runs, not when it was started.
                const QString name = GetCurrentFileName();
                GetTrackInfo(name, t, rfAddInfo, &picture);
                info = GetTrackAudioInfoText(GetCurrentFileName());
            } catch (const std::exception &E) {
                qWarning("Track information: %s", E.what());
            }
        }
        // Done before the stop test, so a stopped worker gives its place back too.
        GTagThreadCount.fetch_sub(1);
        if (stop->load())
            return;
        const QByteArray bytes = picture.data();
        // Queued to the application object, which does not depend on the panel's lifetime; the
        // widgets are then touched on the main thread only.
        QMetaObject::invokeMethod(
            qApp,
            [self, id, t, info, bytes] {
                if (self)
                    self->ApplyTagResult(id, t, info, bytes);
            },
            Qt::QueuedConnection);
    });
}

void TFileInfoFr::ApplyTagResult(uint32_t ATagId, const TPlaylistEntry &AEntry, const QString &AInfo,
                                 const QByteArray &APicture)
{
    VC_ASSERT_MAIN_THREAD();
    // A newer read started meanwhile: this one is dropped.
    if (ATagId != FTagId)
        return;
    TPlaylistEntry entry = AEntry;
    QByteArray picture = APicture;
    TPlayback *pb = FPlaybackControl ? FPlaybackControl->MainPlayback() : nullptr;
    if (pb) {
        // While the shown stream is the one playing and has sent its own artwork, that picture and
        // the stream's song title replace what the read found.
        if (auto *url = dynamic_cast<TPlaybackEngineURL *>(pb->MainStream());
            url && url->FN() == GetCurrentFileName() && url->NSArtwork() && !url->NSArtwork()->isEmpty()) {
            picture = *url->NSArtwork();
            SplitArtistTitle(url->NSSongTitle(), entry.Artist, entry.Title);
        }
    }
    FPictureBmp = QImage();
    // The cover's original bytes are kept for saving and for the large view; FPictureBmp holds
    // just the scaled copy, which arrives later.
    FImgStream = picture;
    // Posted, not called, so the text fields are filled before the helper is approached.
    if (!FImgStream.isEmpty())
        PostMessage(FWnd, WM_FILEINFO_ARTWORK, 0, 0);
    PaintBox1->update();
    ShowEntry(entry, AInfo);
    FTagEditPending = false;
    ShowSaveButtons(false);
    emit TagsShown();
}

void TFileInfoFr::ShowEntry(const TPlaylistEntry &E, const QString &AInfo)
{
    // Setting the tags list can raise its change signal; the flag keeps that from showing the Save
    // and Discard buttons.
    FShowing = true;
    title->setText(E.Title.trimmed());
    artist->setText(E.Artist.trimmed());
    album->setText(E.Album.trimmed());
    year->setText(E.Year.trimmed());
    comm->setText(E.Comment.trimmed());
    comm->setToolTip(comm->text());
    ComboBox1->setEditText(E.Genre.trimmed());
    TagsList1->SetTagsString(E.TagsList);
    TagsList1->ShowButtons(false);
    FShowing = false;

    const QString ext = QFileInfo(E.Filename).suffix().toUpper();
    const QString b = E.BPM.isEmpty() ? QString() : QStringLiteral("  BPM: %1").arg(E.BPM);
    // An MP3 file with the text INFO, BPM 120, three plays and no play date gives "MP3 INFO  BPM:
    // 120", then "Playcount: 3  Played: n/a" on the next line. Trimming matters when AInfo is
    // empty, as the line would otherwise begin with the spaces before BPM.
    const QString line1 = b + QStringLiteral("\r\n") + QStringLiteral("%1: %2").arg(QStringLiteral("Playcount")).arg(E.PlayCount);
    const QString played = E.DateLastPlayed.isEmpty() ? QStringLiteral("n/a") : FormatStoredDateTime(E.DateLastPlayed);
    const QString line2 = QStringLiteral("  %1: %2").arg(QStringLiteral("Played"), played);
    mpinfo->setText(ext + QLatin1Char(' ') + (AInfo + line1 + line2).trimmed());
    if (!E.LastPlayedHistory.trimmed().isEmpty())
        mpinfo->setToolTip(QStringLiteral("Played at:\r\n") +
                           AppendAgeToLines(E.LastPlayedHistory.trimmed(), QStringLiteral("days ago"),
                                            QStringLiteral("hours ago"), QStringLiteral("minutes ago")));
    else
        mpinfo->setToolTip({});
    FitInfoFont();

    const QString cur = GetCurrentFileName();
    const QString shown = FileInfoDisplayName(cur);
    // Virtual entries are shown whole. A path is shortened on the left, because its end, the
    // file's own name, tells tracks apart.
    if (IsVirtualEntry(cur))
        lbTagFileName->setText(shown);
    else
        lbTagFileName->setText(
            QFontMetrics(FLabels.isEmpty() ? font() : FLabels.first()->font())
                .elidedText(cur, Qt::ElideLeft, std::max(1, lbTagFileName->width() - 1)));
    lbTagFileName->setCursorPosition(0);
    // The tooltip keeps the unshortened name, and FillArtistTitleFromFileName relies on it.
    lbTagFileName->setToolTip(shown);
    mpinfo->setVisible(!cur.isEmpty() || !AInfo.isEmpty());
}

void TFileInfoFr::ClearInfo()
{
    // Raising both counters makes answers still under way stale: a scaled picture fails the test
    // in ReceiveScaledPicture and a tag read the one in ApplyTagResult.
    ++FImageId;
    ++FTagId;
    ShowEntry(TPlaylistEntry(), {});
    mpinfo->hide();
    FArtworkDecodes = true;
    FImgStream.clear();
    FPictureBmp = QImage();
    PaintBox1->update();
    ShowSaveButtons(false);
}

// ---- editing ---------------------------------------------------------------------------------

bool TFileInfoFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(AWatched)) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SaveClick();
            // Returning true consumes the key, so it does not also reach the line edit or the
            // window around it.
            return true;
        }
        if (key == Qt::Key_Escape) {
            DiscardClick();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFileInfoFr::SaveClick()
{
    FTagEditPending = false;
    ShowSaveButtons(false);
    const QString name = GetCurrentFileName();
    if (IsURL(name)) {
        MyMessageBox(QStringLiteral("Cannot save tags for a stream."), QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    if (IsM3UFile(name))
        return;
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    TPlaylistEntry e;
    // The file is read again before saving, so that e also holds the fields this panel has no box
    // for. Without that read they would be passed on empty, which is why a failed one ends the
    // save.
    const TTagEditResult r = GetTrackInfo(name, e, rfAddInfo, nullptr);
    if (!r.testFlag(TTagEditResultItem::trTag)) {
        ShowErrorMessage(QStringLiteral("Unable to read the tag before saving."));
        return;
    }
    // An emptied box removes its field.
    e.Genre = ComboBox1->currentText();
    e.Title = title->text();
    e.Artist = artist->text();
    e.Album = album->text();
    e.Year = year->text();
    e.Comment = comm->text();
    // The tags list is saved only if the additional information could be read as well. Otherwise
    // just the tag is written and the user is told that the list was not saved, except for a line
    // input.
    if (r.testFlag(TTagEditResultItem::trAdd)) {
        e.TagsList = TagsList1->TagsString();
        SaveTrackInfo(name, e, sfReportErrors | sfTagsAndInfo);
    } else {
        SaveTrackInfo(name, e, sfReportErrors | sfTags);
        if (!IsLineInEntry(name))
            ShowErrorMessage(QStringLiteral("Unable to save tags list for a track."));
    }
    if (TPlayback *pb = FPlaybackControl ? FPlaybackControl->MainPlayback() : nullptr)
        pb->UpdateTrackInfoByFilename(name);
}

void TFileInfoFr::DiscardClick()
{
    // The flag has to be down before the refresh, since UpdateTagEdit shows nothing while an edit
    // is pending.
    FTagEditPending = false;
    ShowSaveButtons(false);
    RefreshInfo();
}

void TFileInfoFr::FillArtistTitleFromFileName()
{
    QString a, t;
    // Taken from the tooltip because the box may hold a shortened name. completeBaseName drops
    // only the last suffix: "A - B.live.mp3" is split as "A - B.live".
    SplitArtistTitle(QFileInfo(lbTagFileName->toolTip()).completeBaseName(), a, t);
    artist->setText(a);
    title->setText(t);
    // setText raises no textEdited, so the edit has to be marked by hand.
    SetEditPending();
}

void TFileInfoFr::OpenFileLocationClick()
{
    const QString name = GetCurrentFileName();
    if (!name.isEmpty())
        ShowFileInExplorer(this, name);
}

bool TFileInfoFr::WriteArtwork(const QByteArray &APicture)
{
    // An empty APicture removes the cover. The result is false for no name, a stream, a playlist
    // file or a missing permission, as well as for a failed write.
    const QString name = GetCurrentFileName();
    if (name.isEmpty() || IsURL(name) || IsM3UFile(name))
        return false;
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return false;
    TTagLibTagger tagger;
    if (APicture.isEmpty())
        return tagger.RemoveArtwork(name);
    tagger.SetPicture(APicture);
    return tagger.SaveArtwork(name);
}

void TFileInfoFr::ChangeArtworkClick()
{
    const QString fn = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
    if (fn.isEmpty())
        return;
    QFile f(fn);
    if (!f.open(QIODevice::ReadOnly)) {
        MyMessageBox(QStringLiteral("Error: ") + f.errorString(), QStringLiteral("Artwork"), MB_ICONERROR);
        return;
    }
    const QByteArray bytes = f.readAll();
    const QString name = GetCurrentFileName();
    // Streams and playlist files are tested here too, because WriteArtwork's false for them would
    // otherwise be reported as a failed update.
    if (!IsURL(name) && !IsM3UFile(name) && !WriteArtwork(bytes))
        MyMessageBox(QStringLiteral("Unable to update artwork."), QStringLiteral("Error"), MB_ICONERROR);
    RefreshInfo();
}

void TFileInfoFr::RemoveArtworkClick()
{
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Remove cover"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString name = GetCurrentFileName();
    // The empty array is WriteArtwork's request for removal.
    if (!IsURL(name) && !IsM3UFile(name) && !WriteArtwork({}))
        MyMessageBox(QStringLiteral("Unable to remove artwork."), QStringLiteral("Error"), MB_ICONERROR);
    RefreshInfo();
}

void TFileInfoFr::SaveArtworkClick()
{
    // Saves the bytes as they were read, not the small scaled picture.
    if (!FImgStream.isEmpty())
        SaveArtworkAs(this, FImgStream);
}

void TFileInfoFr::ArtworkClick()
{
    if (FImgStream.isEmpty())
        return;
    // Decoded afresh from the original bytes so that the view gets the full size. It opens only
    // when the scaled picture has arrived as well.
    const QImage img = CreateGraphicFromStream(FImgStream);
    FArtworkDecodes = !img.isNull();
    if (FArtworkDecodes && !FPictureBmp.isNull())
        ShowCoverView(img);
}

// ---- the helper's pictures -------------------------------------------------------------------

LRESULT TFileInfoFr::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    // The picture is not sent from here: that is left to SendPictureToHelper, which the
    // constructor set as the helper's FInitCallback.
    if (AMsg == WM_FILEINFO_ARTWORK) {
        if (FHelper->CheckProcess())
            PostMessage(FHelper->FHelperWnd.load(), WM_HELPER_ANNOUNCE_AGAIN, 0, 0);
        return 0;
    }
    if (AMsg == WM_FILEINFO_TRACKLIST_PICKED) {
        // An answer that is no longer awaited is ignored, as is one that comes while the program
        // closes.
        if (!ProgramClosing() && FTrackIdx != -2)
            UpdateTagEdit(true, FTrackIdx, true);
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

void TFileInfoFr::SendPictureToHelper()
{
    if (FImgStream.isEmpty())
        return;
    // Each request gets a new number, which makes replies to earlier ones stale. The box's current
    // size goes with it.
    const QByteArray req = vc::EncodePictureScaleRequest({++FImageId, PaintBox1->width(), PaintBox1->height(), FImgStream});
    COPYDATASTRUCT cds;
    cds.dwData = vc::kPictureScaleKind;
    cds.cbData = DWORD(req.size());
    // Points into req, which therefore has to live until the send below has returned.
    cds.lpData = req.constData();
    LRESULT r = 0;
    // The main thread waits here, so the wait is limited to 1000 ms and given up early if the
    // helper hangs. The result is not examined: without a reply the placeholder simply stays.
    SendMessageTimeout(FHelper->FHelperWnd.load(), WM_COPYDATA, FHelper->FHelperProcessOurWndHandle,
                       LPARAM(reinterpret_cast<intptr_t>(&cds)), SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, &r);
}

void TFileInfoFr::ReceiveScaledPicture(const COPYDATASTRUCT &AData)
{
    // The reply carries the number of its request. If request 7 is followed by 8 after a change of
    // row, the reply to 7 is dropped here.
    if (uint32_t(AData.dwData) != FImageId)
        return;
    QImage img;
    // Data that does not decode as a bitmap leaves the present picture or placeholder in place.
    if (!img.loadFromData(static_cast<const uchar *>(AData.lpData), int(AData.cbData), "BMP"))
        return;
    FPictureBmp = img;
    PaintBox1->update();
    emit PictureShown();
}

} // namespace vc
