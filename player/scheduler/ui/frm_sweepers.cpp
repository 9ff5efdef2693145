#include "player/scheduler/ui/frm_sweepers.h"

#include "core/playerini.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc {

namespace {

QSpinBox *NumberBox(int AMax, const QString &AUnit, QWidget *AParent)
{
    auto *b = new QSpinBox(AParent);
    b->setRange(0, AMax);
    b->setSuffix(QLatin1Char(' ') + AUnit);
    return b;
}

} // namespace

TSweeperRptFrm::TSweeperRptFrm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(tr("Sweeper repeat protection"));
    auto *g = new QGridLayout(this);
    cbNoRptArtist = new QCheckBox(tr("Do not repeat artist for:"), this);
    cbNoRptTrack = new QCheckBox(tr("Do not repeat track for:"), this);
    uNoRptArt = NumberBox(20160, tr("min"), this);
    uNoRptTrack = NumberBox(20160, tr("min"), this);
    btArtInterval = new QToolButton(this);
    btTrackInterval = new QToolButton(this);
    btArtInterval->setMenu(IntervalMenu(uNoRptArt));
    btTrackInterval->setMenu(IntervalMenu(uNoRptTrack));
    for (QToolButton *b : {btArtInterval, btTrackInterval})
        b->setPopupMode(QToolButton::InstantPopup);
    g->addWidget(cbNoRptArtist, 0, 0);
    g->addWidget(uNoRptArt, 0, 1);
    g->addWidget(btArtInterval, 0, 2);
    g->addWidget(cbNoRptTrack, 1, 0);
    g->addWidget(uNoRptTrack, 1, 1);
    g->addWidget(btTrackInterval, 1, 2);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btOK = bb->button(QDialogButtonBox::Ok);
    btCancel = bb->button(QDialogButtonBox::Cancel);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    g->addWidget(bb, 2, 0, 1, 3);
    LoadFromSettings();
}

QMenu *TSweeperRptFrm::IntervalMenu(QSpinBox *ATarget)
{
    static const struct
    {
        const char *Text;
        int Minutes;
    } items[] = {{"1 hour", 60},    {"3 hours", 180},   {"6 hours", 360}, {"12 hours", 720}, {"24 hours", 1440},
                 {"36 hours", 2160}, {"2 days", 2880},  {"3 days", 4320}, {"5 days", 7200},  {"1 week", 10080}};
    auto *m = new QMenu(this);
    for (const auto &it : items) {
        const int minutes = it.Minutes;
        m->addAction(tr(it.Text), this, [ATarget, minutes] { ATarget->setValue(minutes); });
    }
    return m;
}

void TSweeperRptFrm::LoadFromSettings()
{
    const TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    cbNoRptArtist->setChecked(p->SwDoNotRepeatArtist);
    uNoRptArt->setValue(p->SwDoNotRepeatArtistTime);
    cbNoRptTrack->setChecked(p->SwDoNotRepeatTrack);
    uNoRptTrack->setValue(p->SwDoNotRepeatTrackTime);
}

void TSweeperRptFrm::StoreToSettings()
{
    TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    p->SwDoNotRepeatArtist = cbNoRptArtist->isChecked();
    p->SwDoNotRepeatArtistTime = uNoRptArt->value();
    p->SwDoNotRepeatTrack = cbNoRptTrack->isChecked();
    p->SwDoNotRepeatTrackTime = uNoRptTrack->value();
}

void ShowSweeperRepeatDialog(QWidget *AOwner)
{
    TSweeperRptFrm f(AOwner);
    if (f.exec() == QDialog::Accepted)
        f.StoreToSettings();
}

TFillersFrm::TFillersFrm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(tr("Fillers"));
    auto *g = new QGridLayout(this);
    edFillers = new QLineEdit(this);
    Button3 = new QToolButton(this);
    Button3->setText(QStringLiteral("..."));
    Button3->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    menu->addAction(tr("Select folder..."), this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), edFillers->text());
        if (!d.isEmpty())
            edFillers->setText(d);
    });
    menu->addAction(tr("Select playlist..."), this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), edFillers->text(),
                                                       tr("M3U Playlist") + QStringLiteral(" (*.m3u *.m3u8)"));
        if (!f.isEmpty())
            edFillers->setText(f);
    });
    Button3->setMenu(menu);
    chSubfolders = new QCheckBox(tr("Include subfolders"), this);
    uFillerAmt = NumberBox(1800, tr("sec"), this);
    uSweeperMin = NumberBox(1800, tr("sec"), this);
    chAllowMax = new QCheckBox(tr("Allow inserting a sweeper instead of two or more tracks"), this);
    chMultipleSweepers = new QCheckBox(tr("Allow selection of more than one sweeper"), this);
    btRepeat = new QPushButton(tr("Repeat protection..."), this);
    connect(btRepeat, &QPushButton::clicked, this, [this] { ShowSweeperRepeatDialog(this); });
    g->addWidget(new QLabel(tr("Folder with fillers:"), this), 0, 0, 1, 2);
    g->addWidget(edFillers, 1, 0, 1, 2);
    g->addWidget(Button3, 1, 2);
    g->addWidget(chSubfolders, 2, 0, 1, 3);
    g->addWidget(new QLabel(tr("Maximum time to fill:"), this), 3, 0);
    g->addWidget(uFillerAmt, 3, 1);
    g->addWidget(new QLabel(tr("Minimum time to sweep"), this), 4, 0);
    g->addWidget(uSweeperMin, 4, 1);
    g->addWidget(chAllowMax, 5, 0, 1, 3);
    g->addWidget(chMultipleSweepers, 6, 0, 1, 3);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->addButton(btRepeat, QDialogButtonBox::ResetRole);
    btOK = bb->button(QDialogButtonBox::Ok);
    btCancel = bb->button(QDialogButtonBox::Cancel);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    g->addWidget(bb, 7, 0, 1, 3);
}

void TFillersFrm::LoadFromEvent(const TSchedule &AEvent)
{
    edFillers->setText(AEvent.FillersSource);
    chSubfolders->setChecked(AEvent.FillersRecurse);
    uFillerAmt->setValue(AEvent.FillerMaxAmount);
    uSweeperMin->setValue(AEvent.FillerMinAmount);
    chAllowMax->setChecked(AEvent.FillerAllowMax);
    chMultipleSweepers->setChecked(AEvent.FillerMultiple);
}

void TFillersFrm::StoreToEvent(TSchedule &AEvent) const
{
    AEvent.FillersSource = edFillers->text();
    AEvent.FillersRecurse = chSubfolders->isChecked();
    AEvent.FillerMaxAmount = uFillerAmt->value();
    AEvent.FillerMinAmount = uSweeperMin->value();
    AEvent.FillerAllowMax = chAllowMax->isChecked();
    AEvent.FillerMultiple = chMultipleSweepers->isChecked();
}

} // namespace vc
