/*
 * Shows the player's live automatic gain record in a window and writes changes back to it. A moved
 * bar runs datargChange, which turns the four bars into the record's linear levels, rate and
 * delay, and Apply then hands the change to the data module. In the other direction ShowValues
 * fills the controls from the record, with FPresetLoaded false so that the handlers stay quiet
 * meanwhile. A preset holds the same four numbers as hex text in an ini file; loading one fills
 * the record and then goes through ShowValues.
 */
#include "player/reports/ui/frm_autoamp.h"

#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "controls/valuebars.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/interfacestrings.h"
#include "player/playout/dm_player.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/presetmanager.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Turns null when the closed window is deleted, so the next ShowAutoAmpWindow builds a new one.
QPointer<TAutoAmpFrm> GAutoAmp;

const QString AutoAmpSection = QStringLiteral("AutoAmp");
const QString SettingsKey = QStringLiteral("Settings");

// Linear level to decibels: 1.0 gives 0, 0.1 gives -20. The lower clamp keeps zero away from
// log10, so silence reads as -80.
float LevelDB(float ALevel) { return float(20.0 * std::log10(std::clamp(double(ALevel), 0.0001, 1.0))); }

} // namespace

TAutoAmpFrm::TAutoAmpFrm(TdmPlayer *ADm, QWidget *AParent) : TFormEx(AParent), FDm(ADm)
{
    setObjectName(QStringLiteral("AutoAmpFrm"));
    setWindowTitle(QStringLiteral("AutoAmp AGC"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *top = new QVBoxLayout(this);
    chOn = new QCheckBox(QStringLiteral("On"), this);
    chOn->setObjectName(QStringLiteral("chOn"));
    top->addWidget(chOn);
    datarg = AddValueBar(this, top, "datarg", QStringLiteral("Target level"), -15, 0, 1, QStringLiteral("dB"));
    daquiet = AddValueBar(this, top, "daquiet", QStringLiteral("Silence level"), -60, 0, 1, QStringLiteral("dB"));
    darate = AddValueBar(this, top, "darate", QStringLiteral("Change Amount"), 0.01f, 1, 2, QString());
    dadelay = AddValueBar(this, top, "dadelay", QStringLiteral("Change Delay"), 0.1f, 10, 1, QStringLiteral("sec"));
    for (TLBar *b : {datarg, daquiet, darate, dadelay})
        b->OnValueChange.connect(this, [this](QObject *) { datargChange(); });
    chAutoAmpPrescan = new QCheckBox(QStringLiteral("Enable pre-scanning (recommended)"), this);
    chAutoAmpPrescan->setObjectName(QStringLiteral("chAutoAmpPrescan"));
    top->addWidget(chAutoAmpPrescan);

    // Sets btReset and Save1 by reference, so it has to run before the connects below that use
    // them.
    AddEffectButtons(this, top, btReset, btPreset, btOK, pmPreset, Load1, Save1, Delete1);

    connect(chOn, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FPresetLoaded)
            return;
        AutoAmpParams().AutoAmpOn = AOn;
        Apply();
    });
    // Pre-scanning is kept in the profile, not in the gain record, so no Apply follows.
    connect(chAutoAmpPrescan, &QCheckBox::toggled, this, [](bool AOn) {
        if (TProfileStd *p = Profile())
            p->AutoAmpUsePrescan = AOn;
    });
    connect(btReset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(Save1, &QAction::triggered, this, [this] { SaveClicked(); });
}

// Defined here because unique_ptr needs the complete TPresetManager to delete it, and the header
// only forward-declares that class.
TAutoAmpFrm::~TAutoAmpFrm() = default;

QString TAutoAmpFrm::PresetFileName(const QString &AName)
{
    return GetDSPPresetsFolder(AutoAmpSection) + AName + QStringLiteral(".prs");
}

void TAutoAmpFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    // Translated before btOK is measured below, since the width is taken from the caption as it
    // then stands.
    TranslateForm(this, QStringLiteral("FX.Captions"), false);
    // OK as wide as its caption, its right edge kept.
    btOK->setMinimumWidth(btOK->fontMetrics().horizontalAdvance(btOK->text()) + DPISize(16));
    ApplyFormSettings(this);
    ShowValues();
    FPresetManager = std::make_unique<TPresetManager>(
        GetDSPPresetsFolder(AutoAmpSection), Load1, Delete1, this,
        [this](QObject *, const QString &AFileName) { LoadPreset(AFileName); }, QStringLiteral("prs"));
    FPresetManager->UpdateMenus();
}

void TAutoAmpFrm::ShowValues()
{
    // Holds back datargChange and the chOn handler. Otherwise setting datarg would write all four
    // bars to the record, and quiet_lev would be overwritten by daquiet's old position before it
    // is read here.
    FPresetLoaded = false;
    const TFXParams &fx = AutoAmpParams();
    datarg->SetValue(LevelDB(fx.AutoAmpPreset.target_lev));
    daquiet->SetValue(LevelDB(fx.AutoAmpPreset.quiet_lev));
    darate->SetValue(fx.AutoAmpPreset.rate);
    dadelay->SetValue(fx.AutoAmpPreset.delay);
    chOn->setChecked(fx.AutoAmpOn);
    if (const TProfileStd *p = Profile())
        chAutoAmpPrescan->setChecked(p->AutoAmpUsePrescan);
    FPresetLoaded = true;
    // One write-back after the loading, so that record and bars agree: a quiet_lev of 0 becomes
    // -80 dB, the bar stops at -60, and the record then gets 0.001.
    datargChange();
}

void TAutoAmpFrm::datargChange()
{
    if (!FPresetLoaded)
        return;
    TAutoAmpPreset &p = AutoAmpParams().AutoAmpPreset;
    // The inverse of LevelDB: -20 dB becomes 0.1.
    p.target_lev = float(std::pow(10.0, double(datarg->Value()) / 20.0));
    p.quiet_lev = float(std::pow(10.0, double(daquiet->Value()) / 20.0));
    p.rate = darate->Value();
    p.delay = dadelay->Value();
    Apply();
}

void TAutoAmpFrm::Apply()
{
    if (FDm)
        FDm->DoUpdateAutoAmp();
}

void TAutoAmpFrm::Reset()
{
    // Held false so that the four bars lead to one Apply instead of several. The On and pre-scan
    // boxes are left as they are.
    FPresetLoaded = false;
    datarg->SetValue(0);
    daquiet->SetValue(-29);
    darate->SetValue(0.1f);
    dadelay->SetValue(1);
    FPresetLoaded = true;
    datargChange();
}

void TAutoAmpFrm::LoadPreset(const QString &AFileName)
{
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        return;
    const vc::TIniFile ini(AFileName);
    QByteArray bytes = QByteArray::fromHex(ini.ReadString(AutoAmpSection, SettingsKey, QString()).toLatin1());
    // Exactly four floats of 4 bytes: a short value is filled with zeros and a long one cut, so
    // the reads below stay inside the buffer.
    bytes.resize(16, '\0');
    float v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = qFromLittleEndian<float>(bytes.constData() + i * 4);
        // A value that is no number would reach the playbacks as it is.
        if (!std::isfinite(v[i])) {
            MyMessageBox(QStringLiteral("Unable to load preset: %1 holds a value that is not a number.")
                             .arg(QFileInfo(AFileName).fileName()),
                         QStringLiteral("Error"), MB_ICONERROR);
            return;
        }
    }
    // Assigned only after all four values have passed the check, so a refused file cannot leave
    // the record half changed.
    TAutoAmpPreset &p = AutoAmpParams().AutoAmpPreset;
    p.target_lev = v[0];
    p.quiet_lev = v[1];
    p.rate = v[2];
    p.delay = v[3];
    ShowValues();
}

bool TAutoAmpFrm::SavePreset(const QString &AName)
{
    const QString name = RemoveInvalidFileNameChars(AName).trimmed();
    bool saved = false;
    if (name.isEmpty()) {
        MyMessageBox(QStringLiteral("Unable to save preset: the name is empty."), QStringLiteral("Error"), MB_ICONERROR);
    } else {
        const TAutoAmpPreset &p = AutoAmpParams().AutoAmpPreset;
        QByteArray bytes(16, '\0');
        // The order and the little-endian floats must match LoadPreset; 1.0 is written as
        // 0000803F.
        const float v[4] = {p.target_lev, p.quiet_lev, p.rate, p.delay};
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<float>(v[i], bytes.data() + i * 4);
        // The result is not checked here; a folder that could not be made shows up as a failed
        // Save.
        QDir().mkpath(GetDSPPresetsFolder(AutoAmpSection));
        vc::TIniFile ini;
        ini.WriteString(AutoAmpSection, SettingsKey, QString::fromLatin1(bytes.toHex().toUpper()));
        saved = ini.Save(PresetFileName(name));
        if (!saved)
            MyMessageBox(QStringLiteral("Unable to save preset: cannot write %1").arg(PresetFileName(name)),
                         QStringLiteral("Error"), MB_ICONERROR);
    }
    RefreshPresetMenus();
    return saved;
}

void TAutoAmpFrm::RefreshPresetMenus()
{
    if (FPresetManager)
        FPresetManager->UpdateMenus();
}

void TAutoAmpFrm::SaveClicked()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("SaveAutoAmpPreset"));
    ask.setWindowTitle(QStringLiteral("Save preset"));
    ask.setLabelText(QStringLiteral("Name:"));
    if (ask.exec() == QDialog::Accepted)
        SavePreset(ask.textValue());
    else
        RefreshPresetMenus();
}

void ShowAutoAmpWindow(TdmPlayer *ADm)
{
    VC_ASSERT_MAIN_THREAD();
    // While a window is open it is reused with the data module it was created with, and ADm is not
    // looked at.
    if (!GAutoAmp) {
        auto *f = new TAutoAmpFrm(ADm);
        f->setAttribute(Qt::WA_DeleteOnClose);
        GAutoAmp = f;
    }
    GAutoAmp->show();
    GAutoAmp->raise();
    GAutoAmp->activateWindow();
}

TAutoAmpFrm *CurrentAutoAmpWindow() { return GAutoAmp.data(); }
