/*
 * Turns the state of the playback, the broadcast outputs and the audio mixer into text and shows
 * it in a small always-on-top window. A 100 ms timer rebuilds the labels; the engine and buffer
 * texts come from free functions that need no window. GDebugWindow tracks the one window: the
 * toggle creates or closes it, and closing frees it, which clears the pointer. The playback is
 * borrowed and read again on each tick.
 */
#include "player/mainwindow/frm_debug.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "core/broadcastsettings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/playback.h"
#include "playback/streammanager.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_dtmfsource.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QPointer<TfrmDebug> GDebugWindow;

const char *StateText(TPlaybackState AState)
{
    switch (AState) {
    case TPlaybackState::psPlay: return "Play";
    case TPlaybackState::psPause: return "Pause";
    case TPlaybackState::psEnd: return "End";
    case TPlaybackState::psNone: break;
    }
    return "None";
}

// Marks are held in milliseconds: 12500 is shown as 12.5.
double Sec(const TPlaybackEngine &AEngine, TTimeMarkType AMark)
{
    return AEngine.GetTimeMark(AMark) / 1000.0;
}

} // namespace

namespace vc {

QString DebugVolumeText(double AVolume)
{
    // The comparison is on the rounded text, not the number, so -0.999 also gives X. A volume of
    // 0.756 gives 76.
    const QString v = QString::asprintf("%.0f", AVolume * 100);
    return v == QLatin1String("-100") ? QStringLiteral("X") : v;
}

QString DebugStreamsText(TPlayback *APlayback)
{
    if (!APlayback)
        return {};
    TStreamManager *sm = APlayback->StreamManager();
    // Without a stream manager the count is 0 and the loop does not run, but the overlay and
    // file-type lines still follow.
    QString s = QString::asprintf("N = %d\r\n", sm ? sm->Count() : 0);
    for (int i = 0; sm && i < sm->Count(); ++i) {
        TPlaybackEngine *e = sm->GetStream(i);
        // An empty slot is skipped though N counts it, so the S numbers can have gaps.
        if (!e)
            continue;
        s += QStringLiteral("S%1: (%2) %3\r\n").arg(i).arg(QLatin1String(StateText(e->PlaybackState())), e->FN());
        s += QString::asprintf("FI: %.1f, M: %.1f, FO: %.1f (%.1f)", Sec(*e, TTimeMarkType::tmFadeIn),
                               Sec(*e, TTimeMarkType::tmMix), Sec(*e, TTimeMarkType::tmFadeOut),
                               Sec(*e, TTimeMarkType::tmFadeOutDuration));
        // CO is the distance from the cue-out to the end, not the mark itself: with a length of
        // 200000 and a cue-out at 195000 it shows 5.0.
        s += QString::asprintf("\r\nCI: %.1f, CO: %.1f, L: %.1f", Sec(*e, TTimeMarkType::tmCueIn),
                               Sec(*e, TTimeMarkType::tmLen) - Sec(*e, TTimeMarkType::tmCueOut),
                               Sec(*e, TTimeMarkType::tmLen));
        s += QString::asprintf("\r\nI: %.1f, O: %.1f\r\n", Sec(*e, TTimeMarkType::tmIntro), Sec(*e, TTimeMarkType::tmOutro));
        // The next track belongs to the playback, so its mix start repeats under each engine
        // listed.
        if (TPlaylistItem *nt = APlayback->NextTrack())
            s += QString::asprintf("\r\nNT MS: %.1f", nt->T.MixStart / 1000.0);
        const TPreampValues *pre = e->Preamp();
        s += QStringLiteral("\r\nVol: %1 Lev: %2\r\n")
                 .arg(DebugVolumeText(e->GetVolume()), QString::asprintf("%.1f", pre ? pre->GetLevel() : 0.0));
        s += QStringLiteral("L: %1\r\n\r\n").arg(pre ? pre->GetLevelStr() : QString());
    }
    const IOverlayService *ov = OverlayService();
    s += QString::asprintf("OverlayPV: %d\r\n", ov ? ov->PlaylistVolume() : 100);
    s += QString::asprintf("CurFT: %d, PrevFT: %d", APlayback->CurrentFileType(), APlayback->PrevTrack().FileType);
    return s;
}

QString DebugStreamBufText()
{
    QString s;
    TPlayerIni *pl = PlayerIni();
    if (!pl)
        return s;
    TBroadcastLock lock;
    for (int i = 0; i < pl->BOutputs->Count(); ++i) {
        const TBroadcastOutput *o = pl->BOutputs->Items(i);
        // Putting zero bytes adds nothing and returns the amount already queued. An error returns
        // -1 as a DWORD, which the next line turns into 0 instead of about 4 billion bytes.
        const DWORD queued = o->SplitChan ? BASS_StreamPutData(o->SplitChan, nullptr, 0) : 0;
        const DWORD bytes = queued == DWORD(-1) ? 0 : queued;
        const double sec = o->SplitChan ? BASS_ChannelBytes2Seconds(o->SplitChan, bytes) : 0;
        s += QString::asprintf("e%d %u (%.1fs) stmin: %d\r\n", i + 1, unsigned(bytes), sec < 0 ? 0 : sec,
                               int(o->LastQMinute));
    }
    return s;
}

} // namespace vc

TfrmDebug::TfrmDebug(TPlayback *APlayback, QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint), FPlayback(APlayback)
{
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(QStringLiteral("Debug window"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    auto label = [&](const char *AName, const char *AText) {
        auto *l = new QLabel(QString::fromLatin1(AText), this);
        l->setObjectName(QLatin1String(AName));
        lay->addWidget(l);
        return l;
    };
    Label27 = label("Label27", "DTMF=");
    Label16 = label("Label16", "URL=");
    Label15 = label("Label15", "H = ");
    Label26 = label("Label26", "T = ");
    Label28 = label("Label28", "Load =");
    lbStreams = label("lbStreams", "lbStreams");
    // Fixed size, so longer text is cut off instead of resizing the window on a tick; the tooltip
    // carries the full text.
    lbStreams->setFixedSize(161, 250);
    lbStreams->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label17 = label("Label17", "StreamBuf");
    Label17->setFixedSize(161, 113);
    Label17->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    move(2, 2);
    resize(177, 489);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1.start();
}

void TfrmDebug::Timer1Timer()
{
    const QString streams = vc::DebugStreamsText(FPlayback);
    lbStreams->setText(streams);
    lbStreams->setToolTip(streams);
    Label15->setText(QStringLiteral("H = %1").arg(BASS_GetConfig(BASS_CONFIG_HANDLES)));
    Label17->setText(vc::DebugStreamBufText());
    Label27->setText(QStringLiteral("DTMF = ") + vc::GetDetectedDTMFKeys(false));
    Label16->setText(QStringLiteral("URL = ") + vc::GetDTMFSourceStatus());
    TAudio *a = TAudio::Instance();
    // With no audio object or no mixer, T and CPU stay at 0.
    const DWORD mixer = a ? a->MainMixer() : 0;
    int64_t t = 0;
    float cpu = 0;
    if (mixer) {
        const QWORD pos = BASS_ChannelGetPosition(mixer, BASS_POS_BYTE);
        // Positive when the mixer has played more than the clock says has passed. With a position
        // of 60000 ms, a start at tick 1000000 and the clock now at 1060050, t is -50: the mixer
        // is 50 ms behind.
        t = int64_t(BASS_ChannelBytes2Seconds(mixer, pos) * 1000) + a->MixerStart() - GetTickCountMS();
        // The library's own figure; it has no WASAPI or ASIO add-on to add here.
        BASS_ChannelGetAttribute(mixer, BASS_ATTRIB_CPU, &cpu);
    }
    Label26->setText(QString::asprintf("T = %lldms (%.1fs)", static_cast<long long>(t), double(t) / 1000));
    Label28->setText(QString::asprintf("CPU = %.1f%%", double(cpu)));
}

void TfrmDebug::keyPressEvent(QKeyEvent *AEvent)
{
    AEvent->accept(); // every key typed here is swallowed
}

void ToggleDebugWindow(TPlayback *APlayback, QWidget *AOwner)
{
    VC_ASSERT_MAIN_THREAD();
    if (GDebugWindow) {
        CloseDebugWindow();
        return;
    }
    GDebugWindow = new TfrmDebug(APlayback, AOwner);
    // Fills the labels before the first show; otherwise the placeholder texts would stand until
    // the first timer tick.
    GDebugWindow->Timer1Timer();
    GDebugWindow->show();
}

void CloseDebugWindow()
{
    if (GDebugWindow)
        GDebugWindow->close(); // frees itself
}

TfrmDebug *DebugWindow()
{
    return GDebugWindow.data();
}
