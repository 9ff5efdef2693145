// Handlers of the options dialog's cards that do more than hold a value until OK: restart
// marks, the start-up pair, the silence interval's text and the microphone amplifier.
#include "player/settings/frm_settings.h"

#include "audio/audio_main.h"
#include "core/datafolder.h"
#include "playback/m3u.h"
#include "audio/suinput.h"
#include "player/settings/settings_values.h"
#include "player/playout/dm_player.h"
#include "ui/sysutils_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// Remembers whether the next click of a check box comes from the mouse.
class TMouseClickWatch : public QObject
{
public:
    using QObject::QObject;
    // Set by the last mouse or key press on the watched box and cleared once a click is handled,
    // so a click made from code counts as not from the mouse.
    bool FromMouse = false;

protected:
    // Only observes: the base class's result lets the event go on to the box, which still toggles
    // itself. The press arrives before the clicked signal it leads to, so the flag is ready when
    // the click handler reads it.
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

// Needs the named controls to exist already, since it finds them by name; one that is not found is
// skipped along with its handler. The order inside matters too: the browse buttons are created
// before the follow rules that look some of them up.
void TfrmSettings::ConnectPageCommands()
{
    // The clicked signal is not emitted by setChecked, so setting these boxes from code does not
    // ask for a restart. Clicking a box back to its old state leaves the mark set.
    for (const char *n : {"chWatchdog", "chPreventSleep", "chFileExplorerTree"})
        if (auto *c = Control<QCheckBox>(n))
            connect(c, &QCheckBox::clicked, this, [this] { NeedRestart = true; });

    // Starting the playlist and resuming playback exclude each other when chosen by mouse.
    auto *start = Control<QCheckBox>("cbStartPlay"), *resume = Control<QCheckBox>("cbResumePlay");
    if (start && resume)
        for (auto [a, b] : {std::pair{start, resume}, std::pair{resume, start}}) {
            // Owned by the box it watches, so it lives exactly as long as the box.
            auto *watch = new TMouseClickWatch(a);
            a->installEventFilter(watch);
            connect(a, &QCheckBox::clicked, this, [watch, b] {
                // With the playlist start checked, a mouse click on resume unchecks the start; by
                // keyboard both can stay checked. Unchecking through setChecked emits no clicked,
                // so the partner's handler does not run in turn.
                if (watch->FromMouse && b->isChecked())
                    b->setChecked(false);
                watch->FromMouse = false;
            });
        }

    // "..." beside an edit picks into it; a cancelled dialog changes nothing.
    auto browse = [this](const char *AEdit, const char *AButton, const QString &ASpoken,
                         std::function<QString(const QString &)> APick) {
        QWidget *edit = Control<QWidget>(AEdit);
        if (!edit)
            return;
        auto *button = new QPushButton(QStringLiteral("..."), edit->parentWidget());
        // The follow rules below find "Button11" and "Button6" by this name.
        button->setObjectName(QLatin1String(AButton));
        button->setAccessibleName(ASpoken);
        bool placed = false;
        // Looks through the nested row layouts for the one that holds the edit; indexOf gives -1
        // for the others. An edit at index 1 gets its button at index 2.
        for (QHBoxLayout *l : edit->parentWidget()->findChildren<QHBoxLayout *>())
            if (const int at = l->indexOf(edit); at >= 0) {
                l->insertWidget(at + 1, button);
                placed = true;
                break;
            }
        // Without a layout the button would lie at its parent's top left corner, over other
        // controls.
        if (!placed)
            button->hide();
        connect(button, &QPushButton::clicked, this, [edit, APick] {
            auto *line = qobject_cast<QLineEdit *>(edit);
            auto *memo = qobject_cast<QPlainTextEdit *>(edit);
            // A memo passes an empty current value, as its picks are added rather than replaced.
            const QString picked = APick(line ? line->text() : QString());
            if (picked.isEmpty())
                return;
            if (line)
                line->setText(picked);
            else if (memo)
                memo->appendPlainText(picked);
        });
    };
    // Turns a refused folder dialog into the empty string that the button handler takes as
    // cancelled.
    auto folder = [](const QString &ACurrent) {
        QString dir = ACurrent;
        return SelectFolder(dir) ? dir : QString();
    };
    // Makes a picker for one filter; its dialog opens at the path already in the edit.
    auto file = [this](const QString &AFilter) {
        return [this, AFilter](const QString &ACurrent) {
            return QFileDialog::getOpenFileName(this, QString(), ACurrent, AFilter);
        };
    };
    const QString pictures = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
    browse("edVTFolder", "btSelectVTfolder", QStringLiteral("Select voice track folder"), folder);
    browse("mVTBed", "Button5", QStringLiteral("Add voice track bed files"), [this](const QString &) {
        // Two chosen files become one text with a line break between them, so the memo gains two
        // lines; no choice joins to an empty string.
        return QFileDialog::getOpenFileNames(this, QString(), QString(), GetAudioFileFilter()).join(u'\n');
    });
    browse("edList", "Button4", QStringLiteral("Select auxiliary playlist"), file(QStringLiteral("M3U Playlist (*.m3u *.m3u8)")));
    browse("edBroadcastIntro", "btSelectIntro", QStringLiteral("Select intro file"), file(GetAudioFileFilter()));
    browse("edStationLogo", "btStationLogo", QStringLiteral("Select station logo"), file(pictures));
    browse("edSaveLogTo", "Button10", QStringLiteral("Select reports folder"), folder);
    browse("edExportFile", "Button11", QStringLiteral("Select now-playing file"), [this](const QString &ACurrent) {
        // Keeps only the file name of the current entry and puts it in the default export file's
        // folder: "/tmp/now.txt" with a default in "/data" starts at "/data/now.txt".
        const QString start = QFileInfo(GetXMLExportFileName()).absoluteDir().filePath(QFileInfo(ACurrent).fileName());
        return QFileDialog::getSaveFileName(this, QString(), start, QStringLiteral("All Files (*.*)"));
    });
    browse("edImageNoVideoPath", "Button6", QStringLiteral("Select image"), file(pictures));

    // Controls that only mean something while a box is checked follow it.
    auto follow = [this](const char *ABox, std::initializer_list<const char *> ANames) {
        auto *box = Control<QCheckBox>(ABox);
        if (!box)
            return;
        QList<QWidget *> deps;
        for (const char *n : ANames) {
            if (auto *w = Control<QWidget>(n))
                deps << w;
            // A control's caption is greyed with it: "edExportFile" also takes "lb_edExportFile"
            // if there is one.
            if (auto *l = Control<QWidget>((QByteArray("lb_") + n).constData()))
                deps << l;
        }
        auto apply = [box, deps] {
            for (QWidget *w : deps)
                w->setEnabled(box->isChecked());
        };
        connect(box, &QCheckBox::toggled, this, apply);
        // The toggled signal comes only when the state changes, so a load that leaves the box as
        // it was would not refresh the dependents. The load step does it in any case; there is
        // nothing to save.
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
            // Index 1 is the periodic choice; any other index, including -1 for no selection,
            // hides the number, its unit and the caption.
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
            // Loading a value equal to the slider's present one emits no valueChanged, so the text
            // is also set on load.
            AddBinding(show, nullptr);
        }

    // The amplifier acts on the running microphone at once; OK stores the value.
    if (auto *amp = Control<QSlider>("tbMicAmp2"))
        connect(amp, &QSlider::valueChanged, this, [this](int AValue) {
            // Slider changes made before the dialog has finished initialising must not reach the
            // running microphone.
            if (!InitFinished)
                return;
            // Read at each move, so a target set after this connection still takes effect. Without
            // one, nothing happens unless the engine and its microphone 0 exist.
            if (MicAmpTarget)
                MicAmpTarget(AValue);
            else if (::Audio)
                if (TSuInput *mic = ::Audio->GetMic(0))
                    mic->SetAmp(AValue);
        });
}
