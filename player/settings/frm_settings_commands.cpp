// Handlers of the options dialog's cards that do more than hold a value until OK: restart
// marks, the start-up pair, the silence interval's text and the microphone amplifier.
#include "player/settings/frm_settings.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "player/settings/settings_values.h"
#include "player/playout/dm_player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSlider>

namespace {

// Remembers whether the next click of a check box comes from the mouse.
class TMouseClickWatch : public QObject
{
public:
    using QObject::QObject;
    bool FromMouse = false;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonPress)
            FromMouse = true;
        else if (AEvent->type() == QEvent::KeyPress)
            FromMouse = false;
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

void TfrmSettings::ConnectPageCommands()
{
    for (const char *n : {"chWatchdog", "chPreventSleep", "chFileExplorerTree"})
        if (auto *c = Control<QCheckBox>(n))
            connect(c, &QCheckBox::clicked, this, [this] { NeedRestart = true; });

    // Starting the playlist and resuming playback exclude each other when chosen by mouse.
    auto *start = Control<QCheckBox>("cbStartPlay"), *resume = Control<QCheckBox>("cbResumePlay");
    if (start && resume)
        for (auto [a, b] : {std::pair{start, resume}, std::pair{resume, start}}) {
            auto *watch = new TMouseClickWatch(a);
            a->installEventFilter(watch);
            connect(a, &QCheckBox::clicked, this, [watch, b] {
                if (watch->FromMouse && b->isChecked())
                    b->setChecked(false);
                watch->FromMouse = false;
            });
        }

    // Controls that only mean something while a box is checked follow it.
    auto follow = [this](const char *ABox, std::initializer_list<const char *> ANames) {
        auto *box = Control<QCheckBox>(ABox);
        if (!box)
            return;
        QList<QWidget *> deps;
        for (const char *n : ANames) {
            if (auto *w = Control<QWidget>(n))
                deps << w;
            if (auto *l = Control<QWidget>((QByteArray("lb_") + n).constData()))
                deps << l;
        }
        auto apply = [box, deps] {
            for (QWidget *w : deps)
                w->setEnabled(box->isChecked());
        };
        connect(box, &QCheckBox::toggled, this, apply);
        AddBinding(apply, nullptr);
    };
    follow("chExportTitle", {"edExportFile", "Button11", "rgExportFormat", "cbExportEncoding", "chIncludeNextTrack",
                             "chExportArtwork", "edArtworkFN", "edNextArtworkFN", "btExportArtworkSelect",
                             "btExportArtworkNextSelect", "cbFTPOn", "btFTPSettings"});
    follow("chImageNoVideo", {"edImageNoVideoPath", "Button6"});
    follow("chChangeStreamUrlDisplay", {"edStrStreamHideURL"});
    follow("chPlaylistGrid", {"chPlaylistGridHorizontal"});
    // The period is asked only for periodic title updates.
    if (auto *period = Control<QComboBox>("cbTitleUpdatePeriod")) {
        auto apply = [this, period] {
            for (const char *n : {"nbMetaUpdatePeriod", "nbMetaUpdatePeriodUnit", "lb_nbMetaUpdatePeriod"})
                if (auto *w = Control<QWidget>(n))
                    w->setVisible(period->currentIndex() == 1);
        };
        connect(period, &QComboBox::currentIndexChanged, this, apply);
        AddBinding(apply, nullptr);
    }

    if (auto *bar = Control<QSlider>("tbTime"))
        if (auto *label = Control<QLabel>("tbTimeValue")) {
            auto show = [bar, label] { label->setText(vc::SilenceIntervalText(bar->value())); };
            connect(bar, &QSlider::valueChanged, label, show);
            AddBinding(show, nullptr);
        }

    // The amplifier acts on the running microphone at once; OK stores the value.
    if (auto *amp = Control<QSlider>("tbMicAmp2"))
        connect(amp, &QSlider::valueChanged, this, [this](int AValue) {
            if (!InitFinished)
                return;
            if (MicAmpTarget)
                MicAmpTarget(AValue);
            else if (::Audio)
                if (TSuInput *mic = ::Audio->GetMic(0))
                    mic->SetAmp(AValue);
        });
}
