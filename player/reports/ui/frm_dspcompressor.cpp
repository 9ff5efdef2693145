/*
 * Provides the compressor and gain effect windows, along with helpers that build value bars and
 * effect buttons. Each window edits one TDSPItemC, whose Params hold the numbers as text. On the
 * first show the bars are filled from Params; after that a moved bar rewrites Params and has the
 * item's effect updated. InitFinished separates the two phases, so filling the bars does not write
 * back. Compressor presets are five doubles as hex text in an ini file. ShowOne and CloseOne keep
 * at most one current window of each kind.
 */
#include "player/reports/ui/frm_dspcompressor.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "controls/valuebars.h"
#include "core/dspitems.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "ui/presetmanager.h"
#include "ui/uihelpers_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QtEndian>

#include <cmath>
#include <cstring>

// Runs once per window, from its first show event and before its bars get their values. When
// empty, the window is shown without it.
TCompressorFormPrepareHook CompressorFormPrepareHook;

namespace {

QPointer<TCompressorDSPFrm> GCompressor;
QPointer<TGainDSPFrm> GGain;

const QString CompressorSection = QStringLiteral("Compressor");
const QString SettingsKey = QStringLiteral("Settings");

// True on the window's first show, once the show hook has prepared it.
bool FirstShow(QWidget *AForm, bool &AShown)
{
    if (AShown)
        return false;
    // Set before the hook runs, so a show event caused by the hook does not start the preparation
    // again.
    AShown = true;
    if (CompressorFormPrepareHook)
        CompressorFormPrepareHook(AForm);
    return true;
}

void UpdateItemEffect(TDSPItemC *AItem)
{
    // An item without IntDsp keeps its changed Params, and there is nothing to update.
    if (AItem && AItem->IntDsp)
        AItem->IntDsp->UpdateDSP();
}

} // namespace

// Fifteen digits are more than a float needs, so a value survives the way to text and back: 4
// gives "4", 0.1f gives "0.100000001490116". The decimal sign is a point whatever the locale.
QString DSPParamText(float AValue) { return QString::number(double(AValue), 'g', 15); }

// Reads what DSPParamText wrote. Text that is no number, or not a finite one, counts as 0: " 4.5 "
// gives 4.5, while "4,5" and "inf" give 0.
double DSPParamValue(const QString &AText)
{
    bool ok = false;
    const double v = AText.trimmed().toDouble(&ok); // QString::toDouble always reads "."
    return ok && std::isfinite(v) ? v : 0.0;
}

// Builds a bar with its range and labels but leaves its value to the caller. The bar belongs to
// its row and the row to AParent, so the caller does not delete it.
TLBar *AddValueBar(QWidget *AParent, QVBoxLayout *ALayout, const char *AName, const QString &ACaption, float AMin,
                   float AMax, int APrec, const QString &AUnit)
{
    // The bar's labels sit on its parent left and right of it: a row of its own leaves
    // room for them.
    auto *row = new QWidget(AParent);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(ScaleByDPI(110), 2, ScaleByDPI(80), 2);
    auto *bar = new TLBar(row);
    bar->setObjectName(QLatin1String(AName));
    bar->setOrientation(Qt::Horizontal);
    bar->SetMinValue(AMin);
    bar->SetMaxValue(AMax);
    bar->SetPrec(APrec);
    bar->Set_unit(AUnit);
    bar->SetLabelSpacing(6);
    bar->SetCaption(ACaption);
    bar->setMinimumWidth(ScaleByDPI(200));
    lay->addWidget(bar);
    ALayout->addWidget(row);
    return bar;
}

// Creates the buttons and menus, owned by AForm, and returns them through the references. Preset
// and OK are connected here; Reset and Save... are left to the caller.
void AddEffectButtons(QWidget *AForm, QVBoxLayout *ALayout, TSuButtonAcc *&AReset, TSuButtonAcc *&APreset,
                      TSuButtonAcc *&AOK, QMenu *&AMenu, QMenu *&ALoad, QAction *&ASave, QMenu *&ADelete)
{
    auto *row = new QHBoxLayout;
    auto button = [AForm, row](const QString &AText, const char *AName) {
        auto *btn = new TSuButtonAcc(AText, AForm);
        btn->setObjectName(QLatin1String(AName));
        row->addWidget(btn);
        return btn;
    };
    AReset = button(QStringLiteral("Reset"), "btReset");
    row->addStretch(1);
    APreset = button(QStringLiteral("Preset"), "btPreset");
    APreset->setIcon(AForm->style()->standardIcon(QStyle::SP_ArrowDown));
    AOK = button(QStringLiteral("OK"), "btOK");
    ALayout->addLayout(row);
    // Ties the window to its size hint: it grows with longer captions, and the user cannot resize
    // it.
    ALayout->setSizeConstraint(QLayout::SetFixedSize);
    AMenu = new QMenu(AForm);
    ALoad = AMenu->addMenu(QStringLiteral("Load"));
    ASave = AMenu->addAction(QStringLiteral("Save..."));
    ADelete = AMenu->addMenu(QStringLiteral("Delete"));
    // Copies the two pointers, because the reference parameters are gone by the time the button is
    // clicked.
    QObject::connect(APreset, &QPushButton::clicked, AForm, [p = APreset, m = AMenu] { PopupMenuBelow(p, m); });
    QObject::connect(AOK, &QPushButton::clicked, AForm, [AForm] { AForm->close(); });
}

// ---- the compressor window ---------------------------------------------------------------

TCompressorDSPFrm::TCompressorDSPFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("CompressorDSPFrm"));
    setWindowTitle(QStringLiteral("Compressor"));
    auto *top = new QVBoxLayout(this);
    cpGain = AddValueBar(this, top, "cpGain", QStringLiteral("Gain"), -30, 30, 0, QStringLiteral("dB"));
    cpThres = AddValueBar(this, top, "cpThres", QStringLiteral("Threshold"), -30, 0, 0, QStringLiteral("dB"));
    cpRatio = AddValueBar(this, top, "cpRatio", QStringLiteral("Ratio"), 1, 20, 1, QString());
    cpAttack = AddValueBar(this, top, "cpAttack", QStringLiteral("Attack"), 1, 1000, 0, QStringLiteral("ms"));
    cpRelease = AddValueBar(this, top, "cpRelease", QStringLiteral("Release"), 1, 2000, 0, QStringLiteral("ms"));
    // The ratio bar has one decimal and its position counts tenths, so position 50 is read out as
    // "5.0".
    cpRatio->OnGetAccessibleValue = [this](QObject *, QString &AValue) {
        AValue = QString::asprintf("%.1f", cpRatio->Position() / 10.0);
    };
    for (TLBar *b : {cpGain, cpThres, cpRatio, cpAttack, cpRelease})
        b->OnValueChange.connect(this, [this](QObject *) { BarChanged(); });

    AddEffectButtons(this, top, btReset, btPreset, btOK, pmPreset, Load1, Save1, Delete1);
    connect(btReset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(Save1, &QAction::triggered, this, [this] { SaveClicked(); });
}

TCompressorDSPFrm::~TCompressorDSPFrm() = default;

QString TCompressorDSPFrm::PresetFileName(const QString &AName)
{
    return GetDSPPresetsFolder(CompressorSection) + AName + QStringLiteral(".cmp");
}

void TCompressorDSPFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FirstShow(this, FShown))
        return;
    // Only a list of exactly five values is taken over, in the order gain, threshold, ratio,
    // attack, release. BarChanged and the presets use the same order.
    if (D && D->Params.size() == ValueCount) {
        TLBar *bars[] = {cpGain, cpThres, cpRatio, cpAttack, cpRelease};
        for (int i = 0; i < ValueCount; ++i)
            bars[i]->SetValue(float(DSPParamValue(D->Params[i])));
    } else {
        Reset(); // shows the defaults; the item keeps its Params until a bar moves
    }
    // Must follow the filling. If BarChanged were active earlier, setting the gain could replace
    // Params with the old positions of the other four bars before those entries are read.
    InitFinished = true;
    FPresetManager = std::make_unique<TPresetManager>(
        GetDSPPresetsFolder(CompressorSection), Load1, Delete1, this,
        [this](QObject *, const QString &AFileName) { LoadPreset(AFileName); }, QStringLiteral("cmp"));
    FPresetManager->UpdateMenus();
}

void TCompressorDSPFrm::BarChanged()
{
    if (!InitFinished || !D)
        return;
    // Writes all five values whichever bar moved, so a list of another length becomes five entries
    // at the first change.
    D->Params = {DSPParamText(cpGain->Value()), DSPParamText(cpThres->Value()), DSPParamText(cpRatio->Value()),
                 DSPParamText(cpAttack->Value()), DSPParamText(cpRelease->Value())};
    UpdateEffect();
}

void TCompressorDSPFrm::UpdateEffect() { UpdateItemEffect(D); }

// Once the window is set up, the changed bars write Params through BarChanged. During the first
// show that is held back and only the bars change.
void TCompressorDSPFrm::Reset()
{
    cpGain->SetValue(4);
    cpThres->SetValue(-16);
    cpRatio->SetValue(5);
    cpAttack->SetValue(10);
    cpRelease->SetValue(200);
    UpdateEffect();
}

void TCompressorDSPFrm::LoadPreset(const QString &AFileName)
{
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        return;
    const vc::TIniFile ini(AFileName);
    QByteArray bytes = QByteArray::fromHex(ini.ReadString(CompressorSection, SettingsKey, QString()).toLatin1());
    // Five doubles of 8 bytes make 40 bytes, or 80 hex digits; the ratio, for example, starts at
    // byte 16.
    bytes.resize(ValueCount * 8, '\0'); // missing bytes count as 0
    TLBar *bars[] = {cpGain, cpThres, cpRatio, cpAttack, cpRelease};
    for (int i = 0; i < ValueCount; ++i) {
        const double v = qFromLittleEndian<double>(bytes.constData() + i * 8);
        // Params are not set here but follow from the bars through BarChanged. A value that is not
        // finite becomes 0 and the rest of the preset is still loaded.
        bars[i]->SetValue(std::isfinite(v) ? float(v) : 0.f);
    }
    // Cuts only the last extension, so "Voice.v2.cmp" gives "Voice.v2".
    if (D)
        D->PresetName = QFileInfo(AFileName).completeBaseName();
}

bool TCompressorDSPFrm::SavePreset(const QString &AName)
{
    if (!D)
        return false;
    // More than five values would lose data in a preset, so they are refused. Fewer are accepted.
    if (D->Params.size() > ValueCount) {
        MyMessageBox(QStringLiteral("This compressor holds %1 values; a preset holds five. Nothing was saved.")
                         .arg(D->Params.size()),
                     QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    const QString name = RemoveInvalidFileNameChars(AName).trimmed();
    if (name.isEmpty()) {
        MyMessageBox(QStringLiteral("Unable to save preset: the name is empty."), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    // Starts as zeros, and the item's Params are written, not the bars: with three entries the
    // last 16 bytes stay 0.
    QByteArray bytes(ValueCount * 8, '\0');
    for (int i = 0; i < ValueCount && i < D->Params.size(); ++i)
        qToLittleEndian<double>(DSPParamValue(D->Params[i]), bytes.data() + i * 8);
    QDir().mkpath(GetDSPPresetsFolder(CompressorSection));
    vc::TIniFile ini;
    ini.WriteString(CompressorSection, SettingsKey, QString::fromLatin1(bytes.toHex().toUpper()));
    if (!ini.Save(PresetFileName(name))) {
        MyMessageBox(QStringLiteral("Unable to save preset: cannot write %1").arg(PresetFileName(name)),
                     QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    // Changed only after the file was written, so a failed save leaves the item with its former
    // preset name.
    D->PresetName = name;
    RefreshPresetMenus();
    return true;
}

void TCompressorDSPFrm::RefreshPresetMenus()
{
    if (FPresetManager)
        FPresetManager->UpdateMenus();
}

void TCompressorDSPFrm::SaveClicked()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("SaveCompressorPreset"));
    ask.setWindowTitle(QStringLiteral("Save"));
    ask.setLabelText(QStringLiteral("Preset name"));
    // Offers the item's current preset name, so confirming it unchanged writes to that preset's
    // file.
    ask.setTextValue(D ? D->PresetName : QString());
    if (ask.exec() == QDialog::Accepted)
        SavePreset(ask.textValue());
}

// ---- the gain window ---------------------------------------------------------------------

TGainDSPFrm::TGainDSPFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("GainDSPFrm"));
    setWindowTitle(QStringLiteral("Gain"));
    auto *top = new QVBoxLayout(this);
    cpGain = AddValueBar(this, top, "cpGain", QStringLiteral("Gain"), -30, 30, 0, QStringLiteral("dB"));
    cpGain->OnValueChange.connect(this, [this](QObject *) {
        if (!InitFinished || !D)
            return;
        // The gain effect has a single value, so the whole list is replaced by one entry.
        D->Params = {DSPParamText(cpGain->Value())};
        UpdateItemEffect(D);
    });
    auto *buttons = new QHBoxLayout;
    btOK = new TSuButtonAcc(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(btOK, &QPushButton::clicked, this, [this] { close(); });
}

void TGainDSPFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FirstShow(this, FShown))
        return;
    // With any other number of entries the bar shows 0 dB, and the item keeps its Params until the
    // bar moves.
    cpGain->SetValue(D && D->Params.size() == 1 ? float(DSPParamValue(D->Params[0])) : 0.f);
    InitFinished = true;
}

// ---- unit functions ----------------------------------------------------------------------

namespace {

template <class TForm>
void ShowOne(QPointer<TForm> &AOpen, TDSPItemC *AItem)
{
    VC_ASSERT_MAIN_THREAD();
    if (TForm *f = AOpen.data()) {
        // Cleared first because close() only schedules the deletion; until then the pointer would
        // still name the closing window.
        AOpen = nullptr;
        f->close();
    }
    auto *f = new TForm;
    f->setAttribute(Qt::WA_DeleteOnClose);
    // Has to come before show(), since the first show event reads the item's Params.
    f->SetItem(AItem);
    AOpen = f;
    f->show();
}

template <class TForm>
void CloseOne(QPointer<TForm> &AOpen)
{
    if (TForm *f = AOpen.data()) {
        AOpen = nullptr;
        f->close();
    }
}

} // namespace

// Replaces an open compressor window only; a gain window has its own pointer and may stay open
// beside it.
void ShowCompressor(TDSPItemC *AItem) { ShowOne(GCompressor, AItem); }
void CloseCompressor() { CloseOne(GCompressor); }
TCompressorDSPFrm *CurrentCompressor() { return GCompressor.data(); }
void ShowGain(TDSPItemC *AItem) { ShowOne(GGain, AItem); }
void CloseGain() { CloseOne(GGain); }
TGainDSPFrm *CurrentGain() { return GGain.data(); }
