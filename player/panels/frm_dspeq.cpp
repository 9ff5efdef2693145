/*
 * Edits the gains of one chain item through vertical sliders, and the band layout through a
 * second, modal dialog. A slider holds the negated gain, so every read and write of a position
 * flips the sign. Moving a slider runs TrackBarChange, which rebuilds the item's Params from the
 * bands in use and has the running effect take them over through UpdateEffect. The first show sets
 * up layout, then values, then InitFinished, and until that flag is set slider changes touch
 * labels but not the item. ShowEqualizer, UpdateEqualizer and CloseEqualizer share one window
 * pointer, so a new window replaces the old one.
 */
#include "player/panels/frm_dspeq.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "core/dspitems.h"
#include "core/formatting.h"
#include "core/settingbases.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "ui/presetmanager.h"
#include "ui/uihelpers_widgets.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

TEqFormPrepareHook EqFormPrepareHook;

namespace {

// The window deletes itself on close, and a QPointer turns null when that happens, so the
// functions at the end can test it without being told.
QPointer<TEqDSPFrm> GEqualizer;

// A band's gain as its label shows it: a plus sign before a boost.
QString GainText(int AGain) { return AGain > 0 ? QStringLiteral("+%1").arg(AGain) : QString::number(AGain); }

// Gains of Params in order: at most twelve, 0 for what cannot be read.
QList<int> ParamGains(const QStringList &AParams, int AMax)
{
    // Unreadable text becomes 0 instead of being skipped, so that later gains stay on their own
    // bands: "3", "x", "-2" gives 3, 0, -2. The result can be shorter than AMax; callers pad it or
    // check its size.
    QList<int> r;
    for (int i = 0; i < AParams.size() && i < AMax; ++i) {
        bool ok = false;
        const int v = AParams[i].trimmed().toInt(&ok);
        r << (ok ? v : 0);
    }
    return r;
}

} // namespace

QString EqBandCaption(int AFreq)
{
    // The division drops the remainder: 999 stays "999", 1000 becomes "1K" and 1500 is also "1K".
    if (AFreq >= 1000)
        return QString::number(AFreq / 1000) + QLatin1Char('K');
    return QString::number(AFreq);
}

// ---- the equalizer window ----------------------------------------------------------------

TEqDSPFrm::TEqDSPFrm(QWidget *AParent, TSystemIniBase *ABands) : TFormEx(AParent), FBands(ABands)
{
    if (!FBands)
        FBands = GetPluginsSystemIni(); // the layout the running effects use
    setObjectName(QStringLiteral("EqDSPFrm"));
    setWindowTitle(QStringLiteral("Equalizer"));
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // All twelve columns are built once, whatever the layout says. LayoutBands later hides the
    // unused ones, so the band count can change while the window is open without creating or
    // deleting widgets.
    for (int i = 0; i < EqMaxBands; ++i) {
        leq[size_t(i)] = new QLabel(QStringLiteral("0"), this);
        leq[size_t(i)]->setObjectName(QStringLiteral("leq%1").arg(i));
        leq[size_t(i)]->setAlignment(Qt::AlignCenter);
        TSuTrackBar *t = new TSuTrackBar(this);
        t->setObjectName(QStringLiteral("TrackBar%1").arg(i));
        t->setOrientation(Qt::Vertical);
        // The top of a vertical slider is its minimum here, as a gain scale reads.
        t->setInvertedAppearance(true);
        t->setInvertedControls(true);
        t->setProperty("tag", i);
        // Spoken as the band's label shows it: +3 reads +3.
        t->OnGetAccessibleValue = [t](QObject *, QString &AValue) { AValue = GainText(-t->Position()); };
        connect(t, &QSlider::valueChanged, this, [this, i] { TrackBarChange(i); });
        TrackBar[size_t(i)] = t;
        l_eq[size_t(i)] = new QLabel(this);
        l_eq[size_t(i)]->setObjectName(QStringLiteral("l_eq%1").arg(i));
        l_eq[size_t(i)]->setAlignment(Qt::AlignCenter);
        grid->addWidget(leq[size_t(i)], 0, i);
        grid->addWidget(t, 1, i, Qt::AlignHCenter);
        grid->addWidget(l_eq[size_t(i)], 2, i);
    }
    top->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    SpeedButton2 = new TSuButtonAcc(QStringLiteral("Reset"), this);
    SpeedButton1 = new TSuButtonAcc(QStringLiteral("Bands"), this);
    btPreset = new TSuButtonAcc(QStringLiteral("Preset"), this);
    Button1 = new TSuButtonAcc(QStringLiteral("OK"), this);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(btPreset);
    buttons->addWidget(Button1);
    top->addLayout(buttons);

    pmPreset = new QMenu(this);
    Load1 = pmPreset->addMenu(QStringLiteral("Load"));
    Save1 = pmPreset->addAction(QStringLiteral("Save..."));
    Delete1 = pmPreset->addMenu(QStringLiteral("Delete"));

    connect(SpeedButton2, &QPushButton::clicked, this, [this] { Reset(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { EditBands(); });
    connect(btPreset, &QPushButton::clicked, this, [this] { PopupMenuBelow(btPreset, pmPreset); });
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });
    connect(Save1, &QAction::triggered, this, [this] { SaveClicked(); });
}

TEqDSPFrm::~TEqDSPFrm() = default;

// Every loop over the bands in use relies on this clamp to stay inside the twelve-element arrays:
// a stored 15 counts as 12, a stored -1 as 0.
int TEqDSPFrm::BandsNum() const { return FBands ? std::clamp(FBands->BandsNum, 0, EqMaxBands) : 0; }

void TEqDSPFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Show events can come more than once for a window. Running the setup again would refill the
    // sliders and replace the preset manager.
    if (FShown)
        return;
    FShown = true;
    if (EqFormPrepareHook)
        EqFormPrepareHook(this);
    // The order matters. Ranges must be set before positions, because a slider cuts a value down
    // to its current range, and InitFinished comes after both so that filling the sliders does not
    // write to the item.
    LayoutBands();
    ShowItemValues();
    InitFinished = true;
    // Fills the Load and Delete menus from the ".eqp" presets and calls LoadPreset with the chosen
    // file. It does not exist before the first show, hence the null test in RefreshPresetMenus.
    FPresetManager = std::make_unique<TPresetManager>(
        GetEqualizerPresetsFolder(), Load1, Delete1, this,
        [this](QObject *, const QString &AFileName) { LoadPreset(AFileName); }, QStringLiteral("eqp"));
    FPresetManager->UpdateMenus();
    // Needs the captions LayoutBands has just set; a 60 Hz band is then announced as "60 hertz".
    for (int i = 0; i < EqMaxBands; ++i)
        TrackBar[size_t(i)]->setAccessibleName(l_eq[size_t(i)]->text() + QStringLiteral(" hertz"));
}

void TEqDSPFrm::LayoutBands()
{
    const int n = BandsNum();
    const int range = FBands ? FBands->EQRange : 10;
    for (int i = 0; i < EqMaxBands; ++i) {
        // BandsNum and the list of bands are separate values, so the index is checked against
        // both. A band without a list entry keeps the caption it had.
        if (i < n && FBands && i < FBands->EQBands->Count())
            l_eq[size_t(i)]->setText(EqBandCaption(FBands->EQBands->Items(i)->CenterFreq));
        const bool used = i < n;
        leq[size_t(i)]->setVisible(used);
        l_eq[size_t(i)]->setVisible(used);
        TrackBar[size_t(i)]->setVisible(used);
        // Qt pulls a slider's value into a narrowed range and signals the change. With the window
        // already set up, going from 15 to 10 moves a slider from -15 to -10, and TrackBarChange
        // stores the gain as 10.
        TrackBar[size_t(i)]->setRange(-range, range);
    }
}

void TEqDSPFrm::ShowItemValues()
{
    // The gains are copied out first because, once InitFinished is set, each slider that moves
    // below rewrites D->Params from all sliders, including ones not yet updated. The copy keeps
    // the remaining values intact until the last slider is set.
    QList<int> gains = D ? ParamGains(D->Params, EqMaxBands) : QList<int>();
    // Params may hold fewer values than there are bands; padding with 0 lets the loop below index
    // by band.
    while (gains.size() < EqMaxBands)
        gains << 0;
    for (int i = 0; i < BandsNum(); ++i)
        TrackBar[size_t(i)]->SetPosition(-gains[i]);
    // Sliders whose position did not change send no signal. This call brings the first label up to
    // date and, after setup, writes Params and updates the effect even if nothing moved.
    TrackBarChange(0);
}

void TEqDSPFrm::TrackBarChange(int ATag)
{
    leq[size_t(ATag)]->setText(GainText(-TrackBar[size_t(ATag)]->Position()));
    if (!InitFinished || !D)
        return;
    // The whole list is rebuilt rather than one element replaced, so Params ends up with exactly
    // one value per band in use. With three bands and the first slider at -4, it becomes "4", "0",
    // "0".
    QStringList p;
    for (int i = 0; i < BandsNum(); ++i)
        p << QString::number(-TrackBar[size_t(i)]->Position());
    D->Params = p;
    UpdateEffect();
}

void TEqDSPFrm::UpdateEffect()
{
    // An item without an IntDsp just keeps its new Params.
    if (D && D->IntDsp)
        D->IntDsp->UpdateDSP();
}

void TEqDSPFrm::Reset()
{
    // Sliders that leave another position store their 0 through TrackBarChange; the closing
    // UpdateEffect also covers the case where all of them were at 0 already.
    for (int i = 0; i < BandsNum(); ++i)
        TrackBar[size_t(i)]->SetPosition(0);
    UpdateEffect();
}

bool TEqDSPFrm::EditBands()
{
    if (!FBands)
        return false;
    // On OK the dialog writes into FBands before exec returns, so LayoutBands already reads the
    // new layout.
    TDSPEqBandsFrm dlg(FBands, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    LayoutBands();
    return true;
}

void TEqDSPFrm::LoadPreset(const QString &AFileName)
{
    // Presets are loaded by name, not by path. Only the last extension is dropped: "Rock.v2.eqp"
    // gives "Rock.v2".
    const QString name = QFileInfo(AFileName).completeBaseName();
    QList<int> gains;
    if (name.isEmpty() || !LoadEqualizerPreset(name, gains))
        return;
    // Bands beyond the end of the preset keep their present gain, and surplus preset values are
    // ignored. Each slider that moves also stores its gain in the item.
    for (int i = 0; i < BandsNum() && i < gains.size(); ++i)
        TrackBar[size_t(i)]->SetPosition(-gains[i]);
    if (D)
        D->PresetName = name;
}

bool TEqDSPFrm::SavePreset(const QString &AName)
{
    if (!D)
        return false;
    const QString name = RemoveInvalidFileNameChars(AName);
    // ParamGains would silently drop everything after the twelfth value, so a longer list is
    // refused instead of being saved incomplete.
    if (D->Params.size() > EqMaxBands) {
        MyMessageBox(QStringLiteral("This equalizer holds %1 values; a preset holds at most %2. Nothing was saved.")
                         .arg(D->Params.size())
                         .arg(EqMaxBands),
                     QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    QDir().mkpath(GetEqualizerPresetsFolder());
    QString err;
    // A blank name stops the condition before anything is written and leaves err empty, which is
    // how the generic "Invalid preset name." is chosen below.
    if (name.trimmed().isEmpty() || !SaveEqualizerPreset(name, ParamGains(D->Params, EqMaxBands), &err)) {
        if (err.isEmpty())
            err = QStringLiteral("Invalid preset name.");
        MyMessageBox(QStringLiteral("An error occurred: ") + err, QStringLiteral("Error"), MB_ICONERROR);
        RefreshPresetMenus();
        return false;
    }
    // The cleaned name is remembered, not the typed one, so SaveClicked offers the name the preset
    // was really saved under.
    D->PresetName = name;
    RefreshPresetMenus();
    return true;
}

void TEqDSPFrm::RefreshPresetMenus()
{
    if (FPresetManager)
        FPresetManager->UpdateMenus();
}

void TEqDSPFrm::SaveClicked()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("SaveEqPreset"));
    ask.setWindowTitle(QStringLiteral("Save"));
    ask.setLabelText(QStringLiteral("Preset name"));
    ask.setTextValue(D ? D->PresetName : QString());
    if (ask.exec() == QDialog::Accepted)
        SavePreset(ask.textValue());
    else
        RefreshPresetMenus();
}

// ---- the bands dialog --------------------------------------------------------------------

TDSPEqBandsFrm::TDSPEqBandsFrm(TSystemIniBase *ABands, QWidget *AParent) : TFormEx(AParent), FBands(ABands)
{
    setObjectName(QStringLiteral("DSPEqBandsFrm"));
    setWindowTitle(QStringLiteral("EQ Bands"));
    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *lbNum = new QLabel(QStringLiteral("Bands (0-12):"), this);
    uBandsNum = new QSpinBox(this);
    uBandsNum->setObjectName(QStringLiteral("uBandsNum"));
    uBandsNum->setRange(0, EqMaxBands);
    lbNum->setBuddy(uBandsNum);
    head->addWidget(lbNum);
    head->addWidget(uBandsNum);
    head->addStretch(1);
    top->addLayout(head);
    top->addWidget(new QLabel(QStringLiteral("Center frequency (1-25000Hz)"), this));
    auto *grid = new QGridLayout;
    for (int i = 0; i < EqMaxBands; ++i) {
        auto *l = new QLabel(QStringLiteral("Band %1:").arg(i + 1), this);
        QSpinBox *s = new QSpinBox(this);
        s->setObjectName(QStringLiteral("uBand%1").arg(i));
        s->setRange(1, 25000);
        l->setBuddy(s);
        // Two blocks of six rows, each a label column and a field column: band 8 has i = 7 and
        // lands in row 1, columns 2 and 3.
        grid->addWidget(l, i % 6, (i / 6) * 2);
        grid->addWidget(s, i % 6, (i / 6) * 2 + 1);
        uBand[size_t(i)] = s;
    }
    top->addLayout(grid);
    auto *bw = new QHBoxLayout;
    auto *lbBw = new QLabel(QStringLiteral("Bandwidth (0.1-6):"), this);
    uBandwidth = new QDoubleSpinBox(this);
    uBandwidth->setObjectName(QStringLiteral("uBandwidth"));
    uBandwidth->setRange(0.1, 6.0);
    uBandwidth->setSingleStep(0.1);
    // The field rounds to one decimal, so a stored 1.44 shows as 1.4, and OK writes 1.4 back.
    uBandwidth->setDecimals(1);
    lbBw->setBuddy(uBandwidth);
    bw->addWidget(lbBw);
    bw->addWidget(uBandwidth);
    bw->addWidget(new QLabel(QStringLiteral("octaves"), this));
    auto *lbRange = new QLabel(QStringLiteral("Range (dB)"), this);
    uRange = new QSpinBox(this);
    uRange->setObjectName(QStringLiteral("uRange"));
    uRange->setRange(0, 20);
    lbRange->setBuddy(uRange);
    bw->addWidget(lbRange);
    bw->addWidget(uRange);
    top->addLayout(bw);
    auto *buttons = new QHBoxLayout;
    Button1 = new TSuButtonAcc(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new TSuButtonAcc(QStringLiteral("Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(uBandsNum, &QSpinBox::valueChanged, this, [this] { UpdateRows(); });
    connect(uRange, &QSpinBox::valueChanged, this, [this] { UpdateRows(); });

    if (FBands) {
        uBandsNum->setValue(std::clamp(FBands->BandsNum, 0, EqMaxBands));
        uBandwidth->setValue(double(FBands->Bandwidth));
        for (int i = 0; i < EqMaxBands && i < FBands->EQBands->Count(); ++i)
            uBand[size_t(i)]->setValue(FBands->EQBands->Items(i)->CenterFreq);
        uRange->setValue(FBands->EQRange);
    }
    // The signal connections do not cover a band count of 0: the spin box starts at 0, so setting
    // 0 emits nothing and the rows would stay enabled.
    UpdateRows();
}

void TDSPEqBandsFrm::UpdateRows()
{
    for (int i = 0; i < EqMaxBands; ++i)
        uBand[size_t(i)]->setEnabled(i < uBandsNum->value());
}

void TDSPEqBandsFrm::accept()
{
    if (FBands) {
        FBands->BandsNum = uBandsNum->value();
        FBands->Bandwidth = float(uBandwidth->value());
        // Rows disabled by a lower band count are written too, so their frequencies return when
        // the count is raised again. The loop changes existing entries and adds none.
        for (int i = 0; i < EqMaxBands && i < FBands->EQBands->Count(); ++i)
            FBands->EQBands->Items(i)->CenterFreq = uBand[size_t(i)]->value();
        FBands->EQRange = uRange->value();
    }
    TFormEx::accept();
}

// ---- unit functions ----------------------------------------------------------------------

void ShowEqualizer(TDSPItemC *AItem)
{
    VC_ASSERT_MAIN_THREAD();
    // The old window goes first, so that GEqualizer never has to track two.
    CloseEqualizer();
    auto *f = new TEqDSPFrm;
    f->setAttribute(Qt::WA_DeleteOnClose);
    // Must precede show, since showEvent reads the item's Params. The item is not owned: the
    // window has to be closed or bound to another item before this one is destroyed.
    f->SetItem(AItem);
    GEqualizer = f;
    f->show();
}

void UpdateEqualizer(TDSPItemC *AItem)
{
    if (TEqDSPFrm *f = GEqualizer.data()) {
        f->SetItem(AItem);
        f->ShowItemValues();
    }
}

void CloseEqualizer()
{
    if (TEqDSPFrm *f = GEqualizer.data()) {
        // Deletion after close is deferred to the event loop, so the QPointer would still name the
        // closing window for a while. Clearing it first makes CurrentEqualizer return null at
        // once.
        GEqualizer = nullptr;
        f->close();
    }
}

TEqDSPFrm *CurrentEqualizer() { return GEqualizer.data(); }
