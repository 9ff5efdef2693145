/*
 * Plays a list of files through its own mixer on output 2 while a modal window lists them with the
 * playing one in bold. The caller fills the track list before the window runs, because the first
 * show event builds the mixer, the playback and the playlist from it. From then on playlist and
 * playback signals refresh the rows, and a timer polls the playback state and closes the window
 * once nothing plays. The destructor takes the whole chain down again, so closing by button, timer
 * or failed start ends in the same cleanup.
 */
#include "spotwright/ui/frm_prelistenblock.h"

#include "audio/audio_main.h"
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "spotwright/ui/frm_adsblockdialogs.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// The rows of the window: the playlist's items, the playing one bold.
class TPrelistenBlockModel : public QAbstractTableModel
{
public:
    explicit TPrelistenBlockModel(TPrelistenBlockFrm *AForm) : QAbstractTableModel(AForm), F(AForm) {}
    int rowCount(const QModelIndex &AParent = {}) const override { return AParent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex &AParent = {}) const override { return AParent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        // The row count is set from the track list before the playlist exists, so a row may have
        // no item behind it yet; such rows draw blank.
        const TPlaylist *pl = F->FPlaylist.get();
        if (!pl || AIndex.row() >= pl->Count())
            return {};
        const TPlaylistItem *item = pl->GetPlaylistItem(AIndex.row());
        if (ARole == Qt::DisplayRole)
            return AIndex.column() == 0 ? item->TrackTitle : item->FN;
        // BoldRow gives -1 when nothing plays, which matches no row, so no title is bold then.
        if (ARole == Qt::FontRole && AIndex.row() == F->BoldRow()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    void SetRows(int ARows)
    {
        beginResetModel();
        FRows = ARows;
        endResetModel();
    }
    // Redraws the cells without a model reset, so selection and scroll position survive. With no
    // rows the last index would be row -1, hence the test.
    void Repaint()
    {
        if (FRows > 0)
            emit dataChanged(index(0, 0), index(FRows - 1, 1));
    }

private:
    TPrelistenBlockFrm *F;
    int FRows = 0;
};

TPrelistenBlockFrm::TPrelistenBlockFrm(TAudio *AAudio, QWidget *AParent) : TFormEx(AParent), FAudio(AAudio)
{
    setObjectName(QStringLiteral("PrelistenBlockFrm"));
    setWindowTitle(QStringLiteral("Prelisten"));
    auto *root = new QVBoxLayout(this);
    LV = new QTreeView(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderHidden(true);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FModel = new TPrelistenBlockModel(this);
    LV->setModel(FModel);
    LV->header()->setStretchLastSection(false);
    LV->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LV->header()->resizeSection(1, 1);
    root->addWidget(LV);
    btStop = new QPushButton(QStringLiteral("Stop"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btStop);
    root->addLayout(row);
    tmrDone = new QTimer(this);
    tmrDone->setObjectName(QStringLiteral("tmrDone"));
    // The end of playback is noticed up to about 0.3 s late.
    tmrDone->setInterval(300);
    connect(tmrDone, &QTimer::timeout, this, [this] { tmrDoneTimer(); });
    connect(btStop, &QPushButton::clicked, this, [this] { StopClick(); });
    resize(DPISize(420), DPISize(260));
}

TPrelistenBlockFrm::~TPrelistenBlockFrm()
{
    tmrDone->stop();
    if (FMixer)
        BASS_StreamFree(FMixer);
    // FStarted keeps a window that was never shown from releasing output 2.
    if (FAudio && FStarted)
        FAudio->FreeOutput(2);
    // The playlist was given a raw pointer to the playback, so it goes first, while that pointer
    // is still valid.
    Tracks.clear();
    FPlaylist.reset();
    FPlayback.reset();
    // An input manager that was already set before this window opened stays in place.
    if (FOwnInputManager)
        TPlaybackEngineLineIn::SetInputManager(nullptr);
}

int TPrelistenBlockFrm::BoldRow() const
{
    if (!FPlayback || !FPlaylist || FPlayback->PlaybackState() != TPlaybackState::psPlay)
        return -1;
    return FPlaylist->CurrentTrackIndex();
}

void TPrelistenBlockFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FStarted)
        return;
    // Set before the attempt, so a later show event neither builds a second mixer nor retries a
    // failed start.
    FStarted = true;
    try {
        FormShow();
    } catch (const Exception &E) {
        // Without its output nothing can be heard: the window goes at once.
        MyMessageBox(E.Message(), QStringLiteral("Prelisten"), MB_ICONERROR);
        // Queued, so the close runs from the event loop after this show event has returned.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TPrelistenBlockFrm::FormShow()
{
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.Prelisten.Captions"));
    FModel->SetRows(int(Tracks.size()));
    if (!FAudio)
        throw Exception(QStringLiteral("The audio engine is not running."));
    BASS_SetDevice(0);
    TSystemIni *sys = SystemIni();
    int rate = sys ? sys->MixerFreq : 48000;
    // Index 2 needs at least three entries. With two outputs and a MixerFreq of 44100 the mixer
    // runs at 44100; a third output at 96000 makes it 96000. Without system settings it is 48000.
    if (sys && sys->OutputDevice->Count() > 2)
        rate = sys->OutputDevice->Items(2)->SampleFreq;
    // A decoding stream makes no sound by itself; its data has to be pulled, here through output
    // 2.
    FMixer = BASS_Mixer_StreamCreate(DWORD(rate), 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    if (!FMixer)
        CheckBassError(QStringLiteral("Prelisten"));
    FAudio->InitOutput(2, FMixer); // on the no-sound device too, whose clock pulls it

    FPlayback = std::make_unique<TPlayback>(FMixer, nullptr, [] { return NowInTimeZone(); });
    FPlayback->Name = QStringLiteral("Prelisten");
    FPlayback->SetPlayerSettings(PlayerIni());
    if (TProfileStd *p = Profile()) {
        FPlayback->SetProfileSettings(p);
        FPlayback->SetFileTypes(p->GetFileTypes());
    }
    FPlayback->SetOnGetStreamType([](const QString &AFile, TPlaybackEngineClass &AClass) {
        return SelectPlaybackEngine(AFile, AClass);
    });
    // The input manager is shared by all line-in engines, so one is installed only if none is set,
    // and the flag tells the destructor to withdraw it.
    if (!TPlaybackEngineLineIn::InputManager()) {
        TPlaybackEngineLineIn::SetInputManager(FAudio);
        FOwnInputManager = true;
    }
    // Hearing a block is not airing it.
    FPlayback->PlaycountUpdate = false;
    FPlayback->MarkAsPlayed = false;

    FPlaylist = std::make_unique<TPlaylist>();
    FPlaylist->SetPlayback(FPlayback.get());
    FPlayback->OnBeforePlay.connect(this, [this](TPlayback *, bool) {
        const int cur = FPlaylist->CurrentTrackIndex();
        // The current index can be -1 or beyond the rows the model knows; the list then stays as
        // it is.
        if (cur < 0 || cur >= FModel->rowCount())
            return;
        const QModelIndex i = FModel->index(cur, 0);
        LV->setCurrentIndex(i);
        LV->scrollTo(i);
        FModel->Repaint();
    });
    FPlayback->OnReportEvent.connect(this, [](const QString &, int) {});
    FPlaylist->OnPlaylistChange.connect(this, [this] { FModel->SetRows(FPlaylist->Count()); });
    FPlaylist->OnPlaylistUpdated.connect(this, [this] { FModel->Repaint(); });
    FPlaylist->OnTrackInfoUpdated.connect(this, [this](uint32_t) { FModel->Repaint(); });

    TPlaylistAddParams params;
    params.Init();
    // Tracks are added after the handlers are connected, so the row count can follow the playlist.
    // The const view keeps the loop from detaching the shared string list.
    for (const QString &f : std::as_const(Tracks))
        FPlaylist->AddTrack(f, params);
    FPlayback->SetCurrentPlaylist(FPlaylist.get());
    if (FPlaylist->Count() > 0)
        FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(0));
    FPlayback->Play(0, false);
    // Started last: if a step above throws, the timer stays off and showEvent does the closing.
    tmrDone->start();
}

// Any state but psPlay counts as finished, a pause included. An empty list that never starts
// playing therefore closes the window at the first tick.
void TPrelistenBlockFrm::tmrDoneTimer()
{
    if (!FPlayback || FPlayback->PlaybackState() != TPlaybackState::psPlay) {
        tmrDone->stop();
        close();
    }
}

void TPrelistenBlockFrm::StopClick() { close(); }

// Blocks until the window closes; the form lives on the stack, so its audio objects are gone when
// this returns.
void ShowPrelistenBlock(const QStringList &AFiles, TAudio *AAudio, QWidget *AOwner)
{
    TPrelistenBlockFrm f(AAudio, AOwner);
    f.Tracks = AFiles;
    f.exec();
}
