// The main window's quick jingles (the tool bar's buttons and the "Jingles" menu) and the
// warning beep before a track ends. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_overlays.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/funcs_bass.h"
#include "core/audioexception.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/reporting.h"
#include "playback/streammanager.h"
#include "platform/audiolib/audiolib.h"
#include "player/mainwindow/vc_language.h"
#include "player/mainwindow/vc_toolbar.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_settingsdefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>

namespace {

constexpr uint32_t NoDevice = 0xFFFFFFFFu; // the output slot's device failed

// Jingle lengths by file version. A press never waits for a measurement: an unknown length
// is measured on a worker and the hints are refreshed when it is known.
struct TKnownLength
{
    QDateTime Modified;
    qint64 Size = -1;
    int64_t Ms = 0;
    bool Measuring = false;
};
QHash<QString, TKnownLength> &KnownLengths()
{
    static QHash<QString, TKnownLength> GKnown;
    return GKnown;
}

// The length known for AFile, 0 while unknown (a measurement is started then).
int64_t JingleLength(const QString &AFile, TForm1 *AForm)
{
    const QFileInfo fi(AFile);
    TKnownLength &k = KnownLengths()[AFile];
    if (k.Size == fi.size() && k.Modified == fi.lastModified())
        return k.Ms;
    if (!fi.exists() || k.Measuring)
        return 0;
    k.Measuring = true;
    QPointer<TForm1> form(AForm);
    QThreadPool::globalInstance()->start([AFile, form, size = fi.size(), modified = fi.lastModified()] {
        const int64_t ms = GetMediaDuration(AFile, 0);
        QMetaObject::invokeMethod(
            qApp,
            [AFile, form, size, modified, ms] {
                TKnownLength &k = KnownLengths()[AFile];
                k.Measuring = false;
                k.Size = size;
                k.Modified = modified;
                k.Ms = ms;
                if (form)
                    form->CheckJingles();
            },
            Qt::QueuedConnection);
    });
    return 0;
}

} // namespace

void TForm1::CreateJingleMenu()
{
    N4 = menuBar()->addMenu(QStringLiteral("Jingles"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setToolTipsVisible(true);
    for (int i = 0; i < 10; ++i) {
        jin[i] = N4->addAction(QString::number((i + 1) % 10));
        jin[i]->setObjectName(QStringLiteral("jin%1").arg(i + 1));
        jin[i]->setEnabled(false);
        connect(jin[i], &QAction::triggered, this, [this, i] { PlayQuickJingle(i); });
    }
}

void TForm1::CheckJingles()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    bool any = false;
    for (int i = 0; i < 10; ++i) {
        const QString slot = i < p->Jingles->Count() ? p->Jingles->GetItem(i)->Value : QString();
        const bool present = !slot.isEmpty() && QFileInfo(slot).isFile();
        const QString hint =
            slot.isEmpty() ? QString() : vc::JingleHint(vc::QuickJingleHintFormat(), slot, JingleLength(slot, this));
        if (tbj[i]) {
            tbj[i]->setVisible(present && p->ToolbarJingleButtons);
            tbj[i]->setToolTip(hint);
            any = any || !tbj[i]->isHidden();
        }
        if (jin[i]) {
            jin[i]->setText(QStringLiteral("%1 %2").arg((i + 1) % 10).arg(slot));
            jin[i]->setEnabled(present);
            jin[i]->setToolTip(hint);
        }
    }
    if (tbJinSep)
        tbJinSep->setVisible(any);
}

void TForm1::PlayQuickJingle(int AIndex)
{
    VC_ASSERT_MAIN_THREAD();
    CheckJingles();
    TProfileStd *p = Profile();
    if (!p || AIndex < 0 || AIndex >= p->Jingles->Count() || p->Jingles->GetItem(AIndex)->Value.isEmpty())
        return;
    vc::PlayQuickJingleOverlay(AIndex);
}

void TForm1::PlayBeep()
{
    VC_ASSERT_MAIN_THREAD();
    if (FBeepPlayer)
        FreeBeepPlayer();
    if (!MainPlayback)
        return;
    // The pre-listen output; 0 when it is no device of its own (the main mixer plays it).
    // A device that fails is logged there, and the beep is skipped.
    TdmPlayer::InitPlayerOutputDevice(FBeepPlayerMixer, uint64_t(FWnd), 2, true);
    if (FBeepPlayerMixer == NoDevice)
        return;
    FBeepPlayer = MainPlayback->StreamManager()->NewSimpleStream(QStringLiteral("beep.400 #1"), FBeepPlayerMixer,
                                                                uint64_t(FWnd));
    if (!FBeepPlayer)
        return;
    FBeepPlayer->Preamp()->SetByIndex(TPreampValues::piVolume, vc::ProfileOrDefaults().BeepVolume);
    if (const uint32_t code = FBeepPlayer->ErrorCode()) {
        ReportPlaybackError(QStringLiteral("Unable to play beep sound. Error: %1 (%2)")
                                .arg(code)
                                .arg(GetAudioErrorText(int32_t(code), true)));
        FreeBeepPlayer();
        return;
    }
    FBeepPlayer->Play();
}

void TForm1::FreeBeepPlayer()
{
    FBeepPlayer.reset();
    if (FBeepPlayerMixer != 0 && FBeepPlayerMixer != NoDevice)
        BASS_StreamFree(FBeepPlayerMixer);
    FBeepPlayerMixer = 0;
}
