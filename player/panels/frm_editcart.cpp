/*
 * Lets the user edit one cart item and hear it before confirming. LoadItem copies the item into
 * the widgets and StoreItem copies them back, which ShowEditCartDialog does only after OK, so
 * cancelling leaves the item as it was. Prelistening creates a mixer, then a player that plays
 * into it, and a timer that shows the elapsed time and notices the end. Every way of ending it
 * goes through Release, which frees player and mixer in that order and may be called repeatedly.
 * The colour dialog's custom colours are read from the profile at construction and written back
 * when the dialog finishes.
 */
#include "player/panels/frm_editcart.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/funcs_bass.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playback_detail.h"
#include "playback/streammanager.h"
#include "player/panels/frm_additem.h"
#include "player/panels/overlay_manager.h"
#include "player/panels/sucartpanel.h"
#include "player/panels/teaser_dialogs.h"
#include "player/playout/dm_player.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QMouseEvent>
#include <QPalette>

namespace vc {

namespace {

// The handle that marks a mixer that could not be set up. Like 0, which means no mixer, it must
// not be passed to BASS_StreamFree.
constexpr uint32_t FailedMixer = 0xFFFFFFFFu;
constexpr int PrelistenSlot = 2;

// The position is the meaning: ChooseSpecial switches on the index, and the translations are
// looked up as "Item0" to "Item3". A change of order has to be made in all of these.
const char *const GSpecialItems[] = {"Time Announcement", "Text-to-Speech", "Teaser", "Stop cartwall"};

void LoadCustomColors()
{
    const TProfileStd *p = Profile();
    if (!p)
        return;
    // One colour per line. Entries beyond the number of custom slots Qt offers are ignored.
    const QStringList l = p->CartCustomColors.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < l.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor::fromString(l[i].trimmed()));
}

void StoreCustomColors()
{
    TProfileStd *p = Profile();
    if (!p)
        return;
    QStringList l;
    // name() writes "#rrggbb", so red is stored as "#ff0000" and transparency is not kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        l << QColorDialog::customColor(i).name();
    p->CartCustomColors = l.join(QLatin1Char('\n')).trimmed();
}

} // namespace

TfrmEditCart::TfrmEditCart(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmEditCart"));
    setWindowTitle(QStringLiteral("Edit Cart"));
    auto *g = new QGridLayout(this);
    Edit1 = new QComboBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    for (const char *s : GSpecialItems)
        Edit1->addItem(QLatin1String(s));
    // Adding the first entry to an empty combo box selects it, which would leave "Time
    // Announcement" in the edit field as if it were a file name.
    Edit1->setCurrentIndex(-1);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("Button1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Panel1 = new QPushButton(QStringLiteral("Text"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pmColor"));
    connect(pm->addAction(QStringLiteral("Text color")), &QAction::triggered, this, [this] { PickColor(false); });
    connect(pm->addAction(QStringLiteral("Background color")), &QAction::triggered, this, [this] { PickColor(true); });
    connect(Panel1, &QPushButton::clicked, this, [this, pm] { pm->popup(Panel1->mapToGlobal(Panel1->rect().bottomLeft())); });
    tbVol = new QSlider(Qt::Horizontal, this);
    tbVol->setObjectName(QStringLiteral("tbVol"));
    tbPlaylistVol = new QSlider(Qt::Horizontal, this);
    tbPlaylistVol->setObjectName(QStringLiteral("tbPlaylistVol"));
    pnVolHint = new QLabel(this);
    pnVolHint->setObjectName(QStringLiteral("pnVolHint"));
    pnVolHint->setAlignment(Qt::AlignCenter);
    pnVolHint->setAutoFillBackground(true);
    pnVolHint->setFrameShape(QFrame::Box);
    QPalette hp = pnVolHint->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    pnVolHint->setPalette(hp);
    pnVolHint->hide();
    for (QSlider *s : {tbVol, tbPlaylistVol}) {
        s->setRange(0, 100);
        s->setValue(100);
        s->installEventFilter(this);
        // A click on the groove moves the bar after the press is seen: the hint follows.
        connect(s, &QSlider::valueChanged, this, [this, s] {
            if (pnVolHint->isVisible() && FHintBar == s)
                ShowVolHint(s, FHintX);
        });
    }
    chPlaylistVolume = new QCheckBox(QStringLiteral("Playlist volume"), this);
    chPlaylistVolume->setObjectName(QStringLiteral("chPlaylistVolume"));
    connect(chPlaylistVolume, &QCheckBox::toggled, tbPlaylistVol, &QWidget::setEnabled);
    // The box starts unticked and toggled has not fired yet, so the starting state is set by hand.
    tbPlaylistVol->setEnabled(false);
    btPrelisten = new QPushButton(QStringLiteral("Prelisten"), this);
    btPrelisten->setObjectName(QStringLiteral("btPrelisten"));
    lbElapsed = new QLabel(QStringLiteral("00:00"), this);
    lbElapsed->setObjectName(QStringLiteral("lbElapsed"));
    lbElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbElapsed->hide();
    tmrPlayback = new QTimer(this);
    tmrPlayback->setInterval(100);
    connect(tmrPlayback, &QTimer::timeout, this, &TfrmEditCart::PlaybackTick);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button3"));
    bb->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button2"));
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);

    g->addWidget(new QLabel(QStringLiteral("File name"), this), 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(browse, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    g->addWidget(Edit2, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Color"), this), 2, 0);
    g->addWidget(Panel1, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Volume"), this), 3, 0);
    g->addWidget(tbVol, 3, 1, 1, 2);
    g->addWidget(chPlaylistVolume, 4, 0);
    g->addWidget(tbPlaylistVol, 4, 1, 1, 2);
    g->addWidget(btPrelisten, 5, 0);
    g->addWidget(lbElapsed, 5, 1);
    g->addWidget(bb, 6, 0, 1, 3);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString fn = QFileDialog::getOpenFileName(this, {}, {}, GetAudioFileFilter());
        if (fn.isEmpty())
            return;
        // Browsing also replaces the title with the file's base name: "Jingle 1.mp3" gives "Jingle
        // 1".
        Edit1->setEditText(fn);
        Edit2->setText(QFileInfo(fn).completeBaseName());
    });
    // activated fires for a choice made by the user, not for setEditText or setCurrentIndex, so
    // loading an item does not open one of the special dialogs.
    connect(Edit1, qOverload<int>(&QComboBox::activated), this, [this](int i) { ChooseSpecial(i); });
    connect(btPrelisten, &QPushButton::clicked, this, &TfrmEditCart::PrelistenClick);
    // Makes volume changes audible during a prelisten. Without a player the bar just holds its
    // value, which PrelistenClick applies later.
    connect(tbVol, &QSlider::valueChanged, this, [this](int v) {
        if (Player && Player->Preamp())
            Player->Preamp()->SetByIndex(TPreampValues::piVolume, v);
    });
    // finished comes for OK and Cancel alike, so the sound stops and the custom colours are kept
    // either way.
    connect(this, &QDialog::finished, this, [this] {
        Release();
        StoreCustomColors();
    });
    TranslateForm(this, QStringLiteral("CartMachine"), false);
    const TSuMemIniFile lang(GetLangFileName());
    // The built-in text is the fallback, so an entry missing from the language file stays in
    // English.
    for (int i = 0; i < Edit1->count(); ++i)
        Edit1->setItemText(i, lang.ReadString(QStringLiteral("CartMachine"), QStringLiteral("Item%1").arg(i),
                                              Edit1->itemText(i)));
    Edit1->setCurrentIndex(-1);
    LoadCustomColors();
}

bool TfrmEditCart::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *bar = qobject_cast<QSlider *>(AWatched);
    if (bar && (bar == tbVol || bar == tbPlaylistVol)) {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            // A press shows the hint; a move merely follows with one that is already visible. The
            // event is passed on afterwards, so the slider still handles the mouse itself.
            if (AEvent->type() == QEvent::MouseButtonPress || pnVolHint->isVisible())
                ShowVolHint(bar, int(static_cast<QMouseEvent *>(AEvent)->position().x()));
            break;
        case QEvent::MouseButtonRelease:
            pnVolHint->hide();
            FHintBar = nullptr;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmEditCart::ShowVolHint(QSlider *ABar, int AX)
{
    FHintBar = ABar;
    FHintX = AX;
    pnVolHint->setText(QString::number(ABar->value()));
    pnVolHint->adjustSize();
    // The hint gets some extra width but is never wider than the bar, so the clamp below has a
    // valid range. With a bar 200 wide and a hint of 40, a mouse at 10 gives offset 0 and a mouse
    // at 195 gives 160.
    const int w = std::min(ABar->width(), pnVolHint->width() + ScaleByDPI(8));
    // The hint is a child of the dialog outside the grid, so its place must be worked out in
    // dialog coordinates. For the same reason it is raised at the end, above the widgets it
    // overlaps.
    const QPoint origin = ABar->mapTo(this, QPoint(0, 0));
    // Centred on the mouse, kept within the bar, just below it.
    const int x = origin.x() + std::clamp(AX - w / 2, 0, std::max(0, ABar->width() - w));
    pnVolHint->setGeometry(x, origin.y() + ABar->height(), w, pnVolHint->height());
    pnVolHint->show();
    pnVolHint->raise();
}

// Covers a dialog destroyed without having finished. After a normal end this second call finds
// nothing left to free.
TfrmEditCart::~TfrmEditCart() { Release(); }

void TfrmEditCart::ShowSample()
{
    Panel1->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2}")
                              .arg(TColorToQColor(FBack).name(), TColorToQColor(FText).name()));
}

void TfrmEditCart::LoadItem(TCartItem2 &AItem)
{
    // Fills the widgets from the item. The bars run from 0 to 100, so a volume outside that is
    // shown, and stored on OK, as the nearest limit.
    Edit1->setEditText(AItem.GetFN());
    Edit2->setText(AItem.GetTitle());
    FBack = AItem.GetColor();
    FText = AItem.GetFontColor();
    ShowSample();
    tbVol->setValue(AItem.GetVolume());
    chPlaylistVolume->setChecked(AItem.OverridePlaylistVol);
    tbPlaylistVol->setEnabled(AItem.OverridePlaylistVol);
    tbPlaylistVol->setValue(AItem.PlaylistVol);
}

void TfrmEditCart::StoreItem(TCartItem2 &AItem) const
{
    const QString fn = Edit1->currentText();
    AItem.SetFN(fn);
    AItem.SetTitle(Edit2->text());
    AItem.SetColor(FBack);
    AItem.SetFontColor(FText);
    // A negative duration, such as the -1 passed in here, is stored as length 0.
    AItem.SetLen(int(std::max<int64_t>(0, GetMediaDuration(fn, -1))));
    AItem.SetVolume(tbVol->value());
    AItem.OverridePlaylistVol = chPlaylistVolume->isChecked();
    // Stored even when the override is off, so the chosen level is still there when it is switched
    // on again.
    AItem.PlaylistVol = tbPlaylistVol->value();
}

void TfrmEditCart::ChooseSpecial(int AIndex)
{
    QString s, title;
    bool ok = false;
    // The first three choices open a dialog that fills s and returns false when nothing is to be
    // taken over; the last needs no input and uses a fixed word.
    switch (AIndex) {
    case 0:
        ok = ShowAddSayTimeDialog(s);
        break;
    case 1:
        ok = ShowAddTTSDialog(s, QString());
        break;
    case 2:
        ok = EditTeaser(s, title, QString(), QString(), 0);
        break;
    case 3:
        s = QStringLiteral("stopall");
        ok = true;
        break;
    default:
        return;
    }
    const QString before = S;
    if (!ok) {
        // The list's own entry text is not a file: the box keeps what it held.
        QTimer::singleShot(0, this, [this, before] { Edit1->setEditText(before); });
        return;
    }
    S = s;
    // After the list has closed, or the box puts the list entry back over it.
    QTimer::singleShot(0, this, [this] { Edit1->setEditText(S); });
}

void TfrmEditCart::PickColor(bool ABackground)
{
    // A reference, so one code path serves both colours. Cancelling the colour dialog yields an
    // invalid colour, and the old one stays.
    uint32_t &target = ABackground ? FBack : FText;
    const QColor c = QColorDialog::getColor(TColorToQColor(target), this);
    if (!c.isValid())
        return;
    target = QColorToTColor(c);
    ShowSample();
}

void TfrmEditCart::PrelistenClick()
{
    // The same button starts and stops: a click while a player exists ends the prelisten.
    if (Player) {
        Release();
        return;
    }
    TPlayback *main = CartMainPlayback();
    if (!main)
        return;
    // The mixer has to exist first because the stream below is created to play into it. The handle
    // is returned through the first argument.
    TdmPlayer::InitPlayerOutputDevice(hPlaybackMixer, 0, PrelistenSlot, false);
    if (hPlaybackMixer == FailedMixer) {
        hPlaybackMixer = 0;
        return;
    }
    const QString fn = Edit1->currentText();
    Player = main->StreamManager()->NewSimpleStream(fn, hPlaybackMixer, 0);
    if (const uint32_t code = Player->ErrorCode()) {
        MyMessageBox(QStringLiteral("Unable to play. Error: %1 (%2)").arg(code).arg(GetAudioErrorText(int32_t(code), true)),
                     QStringLiteral("Error"), MB_ICONERROR);
        // A player object exists even when its file could not be opened, so it and the mixer are
        // both released.
        Release();
        return;
    }
    TPlaylistEntry e; // a fresh entry: the scan reads the file itself
    const TProfileStd *p = Profile();
    Player->ScanTrack(e, p && p->CPGapKiller);
    // After a failure the code carries on: if the player is not in psPlay, the PlaybackTick call
    // at the end hides the label and releases everything.
    try {
        Player->Play();
    } catch (const EAudioException &ex) {
        MyMessageBox(QStringLiteral("Playback error: ") + ex.Message(), QStringLiteral("Error"), MB_ICONERROR);
    }
    if (Player->Preamp())
        Player->Preamp()->SetByIndex(TPreampValues::piVolume, tbVol->value());
    lbElapsed->show();
    tmrPlayback->start();
    // Called directly to show the time at once instead of after the first 100 ms.
    PlaybackTick();
}

void TfrmEditCart::PlaybackTick()
{
    // Any state other than psPlay counts as the end, so the prelisten cleans up after itself when
    // the track runs out. Release also stops the timer that got us here.
    if (!Player || Player->PlaybackState() != TPlaybackState::psPlay) {
        lbElapsed->hide();
        Release();
        return;
    }
    // The position is in milliseconds. 65000 gives 65 seconds and "01:05"; 3725000 gives 3725
    // seconds and, from one hour on, "1:02:05".
    const int s = Player->GetPlaybackPos() / 1000;
    lbElapsed->setText(s >= 3600 ? QString::asprintf("%d:%.2d:%.2d", s / 3600, s / 60 % 60, s % 60)
                                 : QString::asprintf("%.2d:%.2d", s / 60, s % 60));
}

void TfrmEditCart::Release()
{
    // The player goes before the mixer it plays into; the other way round it would be left holding
    // a freed handle while being destroyed.
    Player.reset();
    if (hPlaybackMixer != 0 && hPlaybackMixer != FailedMixer)
        BASS_StreamFree(hPlaybackMixer);
    // Zeroed so that the next call does not free the same handle again; the button, the timer, the
    // finished signal and the destructor can all lead here.
    hPlaybackMixer = 0;
    if (tmrPlayback)
        tmrPlayback->stop();
    if (lbElapsed)
        lbElapsed->hide();
}

bool ShowEditCartDialog(TCartItem2 &AItem, QWidget *ACenter)
{
    TfrmEditCart d(ACenter ? ACenter->window() : nullptr);
    d.LoadItem(AItem);
    // Uses sizeHint because the dialog has not been shown yet and has no final size to centre by.
    if (ACenter)
        d.move(ACenter->mapToGlobal(ACenter->rect().center()) - QPoint(d.sizeHint().width() / 2, d.sizeHint().height() / 2));
    // By the time exec returns the prelisten has been released, but the widgets live until the
    // function ends, so StoreItem can still read them.
    if (d.exec() != QDialog::Accepted)
        return false;
    d.StoreItem(AItem);
    return true;
}

} // namespace vc
