/*
 * Runs the items of a DSP chain on one BASS channel and moves their settings between the running
 * processors and the stored Params strings. TDSPManager starts and stops items by index: a
 * built-in one gets a TIntegratedDSP object in IntDsp, a VST plug-in gets a host handle in H, and
 * a non-empty IntDsp or H is what marks an item as running. VST values are read back into Params
 * just before a plug-in is removed and sent out again after it starts. Live managers register in a
 * shared list, through which the plug-in scanner reaches them.
 */
#include "audio/vc_dspmanager.h"

#include "audio/vc_plugins.h"
#include "core/settingbases.h"
#include "core/sysutils.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A function-local static, so the list exists even if a manager is constructed during static
// initialisation.
std::vector<TDSPManager *> &ManagerList()
{
    static std::vector<TDSPManager *> list;
    return list;
}

// "." as the decimal point whatever the locale; 0 when unreadable.
double ReadFloat(const QString &S)
{
    bool ok = false;
    const double v = S.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Whole numbers only: "3" gives 3, while "3.5" is refused and gives 0.
int ReadInt(const QString &S)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Runs on the audio thread, so it takes no lock and reads the gain through the atomic that
// UpdateDSP writes.
void GainFunction(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    if (!user)
        return;
    // Relaxed order is enough because the gain is a single value with no other data tied to it.
    // The clamp bounds whatever number was stored in Params.
    const double gain = std::clamp(static_cast<std::atomic<double> *>(user)->load(std::memory_order_relaxed), -60.0, 50.0);
    // Decibels to an amplitude factor: 20 dB gives 10, -20 dB gives 0.1, and 0 dB gives exactly 1,
    // where the buffer is left untouched.
    const float factor = float(std::pow(10.0, gain / 20.0));
    if (factor == 1.0f)
        return;
    float *s = static_cast<float *>(buffer);
    // The length is in bytes and the samples are 32-bit floats, so a quarter of it is the sample
    // count over all channels.
    for (DWORD i = 0, n = length / 4; i < n; ++i)
        s[i] *= factor;
}

bool IsVSTItem(const TDSPItemC *D) { return D->T == TDSPType::dspPlugin && D->PluginType == TPluginType::ptVST; }

} // namespace

// ---- built-in processors --------------------------------------------------------------------

TIntegratedDSP::TIntegratedDSP(TDSPItemC *inD, uint32_t inChan) : FD(inD), Chan(inChan) {}

// The base cannot switch the processor off, since SetDSP is pure virtual here; each derived
// destructor does it while its own SetDSP can still be called.
TIntegratedDSP::~TIntegratedDSP() = default;

std::shared_ptr<TIntegratedDSP> TIntegratedDSP::Create(TDSPItemC *inD, uint32_t inChan)
{
    switch (inD->IntDSPKind) {
    case TIntDSPKind::dspEqualizer: return std::make_shared<TIntegratedDSPEq>(inD, inChan);
    case TIntDSPKind::dspCompressor: return std::make_shared<TIntegratedDSPCompressor>(inD, inChan);
    case TIntDSPKind::dspGain: return std::make_shared<TIntegratedDSPGain>(inD, inChan);
    }
    return nullptr;
}

TIntegratedDSPEq::~TIntegratedDSPEq() { SetDSP(false); }

void TIntegratedDSPEq::SetDSP(bool A)
{
    // Any effect already set is removed first, so switching on twice rebuilds the bands from the
    // current settings instead of stacking a second equalizer.
    if (HFX) {
        BASS_ChannelRemoveFX(Chan, HFX);
        HFX = 0;
    }
    if (!A)
        return;
    HFX = BASS_ChannelSetFX(Chan, BASS_FX_BFX_PEAKEQ, 49);
    if (!HFX)
        return;
    TSystemIniBase *ini = GetPluginsSystemIni();
    for (int i = 0; i < ini->BandsNum; ++i) {
        BASS_BFX_PEAKEQ p{};
        p.lBand = i;
        p.fBandwidth = ini->Bandwidth;
        p.fQ = 0;
        // Bands beyond the configured list fall back to 1000 Hz. The gain starts at 0 dB, so the
        // equalizer is neutral until UpdateDSP runs.
        p.fCenter = i < ini->EQBands->Count() ? float(ini->EQBands->Items(i)->CenterFreq) : 1000.0f;
        p.fGain = 0;
        p.lChannel = BASS_BFX_CHANALL;
        BASS_FXSetParameters(HFX, &p);
    }
}

void TIntegratedDSPEq::UpdateDSP()
{
    const int bands = GetPluginsSystemIni()->BandsNum;
    // A Params list whose length differs from the band count is ignored as a whole, which leaves
    // the gains as they were.
    if (!HFX || FD->Params.size() != bands)
        return;
    for (int i = 0; i < bands; ++i) {
        BASS_BFX_PEAKEQ p{};
        p.lBand = i;
        // lBand selects which band is read. Fetching it first keeps the centre and bandwidth set
        // in SetDSP, so that only the gain changes.
        if (!BASS_FXGetParameters(HFX, &p))
            continue;
        p.fGain = float(ReadInt(FD->Params[i]));
        BASS_FXSetParameters(HFX, &p);
    }
}

TIntegratedDSPCompressor::~TIntegratedDSPCompressor() { SetDSP(false); }

void TIntegratedDSPCompressor::SetDSP(bool A)
{
    if (A) {
        if (!HFX)
            HFX = BASS_ChannelSetFX(Chan, BASS_FX_BFX_COMPRESSOR2, 49);
    } else if (HFX) {
        BASS_ChannelRemoveFX(Chan, HFX);
        HFX = 0;
    }
}

void TIntegratedDSPCompressor::UpdateDSP()
{
    // The five values are taken by position: gain, threshold, ratio, attack, release. Any other
    // count leaves the compressor's current settings in place.
    if (!HFX || FD->Params.size() != 5)
        return;
    BASS_BFX_COMPRESSOR2 p{};
    p.fGain = float(ReadFloat(FD->Params[0]));
    p.fThreshold = float(ReadFloat(FD->Params[1]));
    p.fRatio = float(ReadFloat(FD->Params[2]));
    p.fAttack = float(ReadFloat(FD->Params[3]));
    p.fRelease = float(ReadFloat(FD->Params[4]));
    p.lChannel = BASS_BFX_CHANALL;
    BASS_FXSetParameters(HFX, &p);
}

// The gain lives on the heap because its address is handed to BASS as the callback's user pointer
// and must stay put.
TIntegratedDSPGain::TIntegratedDSPGain(TDSPItemC *inD, uint32_t inChan)
    : TIntegratedDSP(inD, inChan), FData(std::make_unique<std::atomic<double>>(0.0))
{
}

// Removes the callback before FData is destroyed; otherwise the audio thread could read freed
// memory.
TIntegratedDSPGain::~TIntegratedDSPGain() { SetDSP(false); }

void TIntegratedDSPGain::SetDSP(bool A)
{
    if (A) {
        if (!HFX)
            HFX = BASS_ChannelSetDSP(Chan, GainFunction, FData.get(), 49);
    } else if (HFX) {
        BASS_ChannelRemoveDSP(Chan, HFX);
        HFX = 0;
    }
}

void TIntegratedDSPGain::UpdateDSP()
{
    if (FD->Params.size() == 1 && FData)
        FData->store(ReadFloat(FD->Params[0]), std::memory_order_relaxed);
}

// ---- VST parameters -----------------------------------------------------------------------

void SaveVSTParams(TDSPItemC *AItem)
{
    // A running plug-in's values are kept even when its item was switched off just before
    // the stop (the chain frame does that): the operator's settings survive an off and on.
    if (!IsBassVSTLoaded() || !IsVSTItem(AItem) || !AItem->H)
        return;
    const DWORD h = DWORD(AItem->H);
    AItem->Params.clear();
    // Nine significant digits are enough to bring a 32-bit float back unchanged from text.
    for (int i = 0, n = BassVST().GetParamCount(h); i < n; ++i)
        AItem->Params << QString::number(double(BassVST().GetParam(h, i)), 'g', 9);
}

void LoadVSTParams(TDSPItemC *AItem)
{
    if (!IsBassVSTLoaded() || !IsVSTItem(AItem) || !AItem->H || AItem->State != TPluginState::psActive)
        return;
    const DWORD h = DWORD(AItem->H);
    // If the plug-in now has another number of parameters, say 12 against 10 saved, the positions
    // no longer match and it keeps its own values.
    if (BassVST().GetParamCount(h) != AItem->Params.size())
        return;
    for (int i = 0; i < AItem->Params.size(); ++i)
        BassVST().SetParam(h, i, float(ReadFloat(AItem->Params[i])));
}

// ---- TDSPManager --------------------------------------------------------------------------

TDSPManager::TDSPManager(const QString &AName) : FName(AName) { ManagerList().push_back(this); }

TDSPManager::~TDSPManager()
{
    auto &l = ManagerList();
    // Drops only the registration, so Managers() never returns a dead pointer; the item list is
    // borrowed and is not freed here.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

const std::vector<TDSPManager *> &TDSPManager::Managers() { return ManagerList(); }

void TDSPManager::Changed()
{
    if (!FChangeMuted)
        OnChange(this);
}

void TDSPManager::StartAllDSPs()
{
    if (!FDSPList)
        return;
    // The host must be loaded before the loops: without it StartDSP skips VST items.
    if (GetPluginsSystemIni()->AllowVstPlugins)
        LoadBassVST();
    // Everything is stopped before anything is started. StopDSP leaves State alone, so the second
    // loop still knows which items are to run.
    for (int i = 0; i < FDSPList->Count(); ++i)
        StopDSP(i);
    for (int i = 0; i < FDSPList->Count(); ++i)
        if (FDSPList->Items(i)->State == TPluginState::psActive)
            StartDSP(i);
}

void TDSPManager::StartDSP(int idx)
{
    if (!FDSPList || idx < 0 || idx >= FDSPList->Count())
        return;
    TDSPItemC *D = FDSPList->Items(idx);
    // a running item is stopped first, so it never gets a second processor
    if (D->IntDsp || D->H)
        StopDSP(idx);
    if (D->T == TDSPType::dspIntegrated) {
        // State is active before the processor is created, as starting an item also means
        // switching it on in the stored list.
        D->State = TPluginState::psActive;
        D->IntDsp = TIntegratedDSP::Create(D, FWorkChannel);
        if (D->IntDsp) {
            D->IntDsp->SetDSP(true);
            // Parameters go in after SetDSP, because the equalizer and compressor ignore them
            // while they have no effect handle.
            D->IntDsp->UpdateDSP();
        }
    } else if (D->PluginType == TPluginType::ptVST && IsBassVSTLoaded()) {
        try {
            D->H = BassVST().ChannelSetDSP(FWorkChannel, D->PluginPath.utf16(), BASS_UNICODE, 49);
        } catch (const std::exception &e) {
            MyMessageBox(QStringLiteral("Unable to start VST plugin (%1): %2").arg(D->PluginPath, QString::fromUtf8(e.what())),
                         QStringLiteral("Error"), MB_ICONERROR);
        }
        if (D->H) {
            // Set before LoadVSTParams, which does nothing for an item that is not active.
            D->State = TPluginState::psActive;
            BASS_VST_INFO info{};
            BassVST().GetInfo(DWORD(D->H), &info);
            const QString file = QFileInfo(D->PluginPath).fileName();
            // A semicolon-separated list of names whose saved values are not restored. The
            // comparison uses what follows the last slash of PluginPath, ignoring case and
            // surrounding spaces.
            const QStringList skip = GetPluginsSystemIni()->VSTSkipSettings.split(QLatin1Char(';'));
            const bool skipped = std::any_of(skip.begin(), skip.end(), [&](const QString &s) {
                return s.trimmed().compare(file, Qt::CaseInsensitive) == 0;
            });
            if (!skipped)
                LoadVSTParams(D);
        }
    }
    Changed();
}

void TDSPManager::StopDSP(int idx)
{
    if (!FDSPList || idx < 0 || idx >= FDSPList->Count())
        return;
    TDSPItemC *D = FDSPList->Items(idx);
    if (IsVSTItem(D) && IsBassVSTLoaded() && D->H) {
        // The values must be read while the handle is still valid, so saving comes before removal.
        // Clearing H afterwards makes a second stop harmless.
        SaveVSTParams(D);
        BassVST().ChannelRemoveDSP(FWorkChannel, DWORD(D->H));
        D->H = 0;
        D->Frm.reset();
    } else if (D->T == TDSPType::dspIntegrated && D->IntDsp) {
        // IntDsp is a shared pointer, so dropping it need not destroy the processor; switching it
        // off first ends the processing in any case.
        D->IntDsp->SetDSP(false);
        D->IntDsp.reset();
    }
    // Raised for any valid index, even if nothing was running. Restarting a running item therefore
    // raises OnChange twice unless changes are muted.
    Changed();
}

void TDSPManager::StopVST()
{
    if (!FDSPList)
        return;
    for (int i = 0; i < FDSPList->Count(); ++i)
        if (IsVSTItem(FDSPList->Items(i)))
            StopDSP(i);
}

// Copies the values of running plug-ins into Params without interrupting them, for instance before
// the list is stored.
void TDSPManager::SaveAllVSTParams()
{
    if (!FDSPList)
        return;
    for (int i = 0; i < FDSPList->Count(); ++i)
        if (IsVSTItem(FDSPList->Items(i)))
            SaveVSTParams(FDSPList->Items(i));
}

std::unique_ptr<TDSPItemsC> GetAvailableDSPPlugins()
{
    auto list = std::make_unique<TDSPItemsC>();
    const std::pair<const char *, TIntDSPKind> builtIns[] = {{"Equalizer", TIntDSPKind::dspEqualizer},
                                                             {"Compressor", TIntDSPKind::dspCompressor},
                                                             {"Gain", TIntDSPKind::dspGain}};
    for (const auto &[name, kind] : builtIns) {
        TDSPItemC *it = list->Add();
        it->DispName = QString::fromLatin1(name);
        it->IntDSPKind = kind;
        it->T = TDSPType::dspIntegrated;
    }
    // The scans fill the catalogues that are read just below; a catalogue scanned earlier is
    // reused.
    ScanWinampPlugins();
    ScanVSTPlugins();
    for (const QList<TPluginItem> &cat : {WinampPluginList(), VSTPluginList()})
        for (const TPluginItem &p : cat) {
            TDSPItemC *it = list->Add();
            it->T = TDSPType::dspPlugin;
            it->DispName = p.DisplayName;
            it->PluginType = p.T;
            it->PluginPath = p.Path;
            it->H = p.H;
        }
    return list;
}
