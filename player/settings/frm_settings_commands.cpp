// Handlers of the options dialog's cards that do more than hold a value until OK: restart
// marks, the start-up pair, the silence interval's text and the microphone amplifier.
#include "player/settings/frm_settings.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "player/settings/settings_values.h"
#include "player/playout/dm_player.h"

#include <QCheckBox>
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
