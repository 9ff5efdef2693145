#pragma once
// A DSP chain: the ordered items of a stored list (core/dspitems.h) run on one channel.
// The manager starts and stops the processors - the built-in equalizer, compressor and
// gain, and VST plug-ins when a VST host library is loaded - and carries parameters
// between the processors and the stored list. Main thread only; the processors run on
// the library's audio threads.
#include "core/dspitems.h"
#include "core/signal.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSystemIniBase;

// A running built-in processor.
class TIntegratedDSP
{
public:
    TIntegratedDSP(TDSPItemC *inD, uint32_t inChan);
    virtual ~TIntegratedDSP();
    // Switch on or off.
    virtual void SetDSP(bool A) = 0;
    // Apply the item's Params.
    virtual void UpdateDSP() = 0;
    uint32_t Handle() const { return HFX; }

    // The processor class for the item's kind.
    static std::shared_ptr<TIntegratedDSP> Create(TDSPItemC *inD, uint32_t inChan);

protected:
    TDSPItemC *FD;
    uint32_t HFX = 0;
    uint32_t Chan;
};

class TIntegratedDSPEq : public TIntegratedDSP
{
public:
    using TIntegratedDSP::TIntegratedDSP;
    ~TIntegratedDSPEq() override;
    void SetDSP(bool A) override;
    void UpdateDSP() override;
};

class TIntegratedDSPCompressor : public TIntegratedDSP
{
public:
    using TIntegratedDSP::TIntegratedDSP;
    ~TIntegratedDSPCompressor() override;
    void SetDSP(bool A) override;
    void UpdateDSP() override;
};

class TIntegratedDSPGain : public TIntegratedDSP
{
public:
    TIntegratedDSPGain(TDSPItemC *inD, uint32_t inChan);
    ~TIntegratedDSPGain() override;
    void SetDSP(bool A) override;
    void UpdateDSP() override;

private:
    std::unique_ptr<std::atomic<double>> FData; // gain in dB, read by the audio thread
};

class TDSPManager
{
public:
    explicit TDSPManager(const QString &AName);
    ~TDSPManager();
    TDSPManager(const TDSPManager &) = delete;
    TDSPManager &operator=(const TDSPManager &) = delete;

    void StartAllDSPs();
    // Starting an item that runs restarts it: never two processors for one item.
    void StartDSP(int idx);
    void StopDSP(int idx);
    void StopVST();
    void SaveAllVSTParams();
    void Changed();

    const QString &Name() const { return FName; }
    TDSPItemsC *DSPList() const { return FDSPList; }
    void SetDSPList(TDSPItemsC *AValue) { FDSPList = AValue; }
    uint32_t WorkChannel() const { return FWorkChannel; }
    void SetWorkChannel(uint32_t AValue) { FWorkChannel = AValue; }
    const QString &SongTitle() const { return FSongTitle; }
    void SetSongTitle(const QString &AValue) { FSongTitle = AValue; }
    vc::SignalOf<void(TDSPManager *)> OnChange;
    // While muted, starting and stopping items raise no OnChange (a restart nobody is
    // to hear of).
    bool ChangeMuted() const { return FChangeMuted; }
    void SetChangeMuted(bool AValue) { FChangeMuted = AValue; }

    // Every manager alive (the plug-in scanner stops their VST plug-ins).
    static const std::vector<TDSPManager *> &Managers();

private:
    TDSPItemsC *FDSPList = nullptr;
    uint32_t FWorkChannel = 0;
    QString FSongTitle;
    QString FName;
    bool FChangeMuted = false;
};

// VST parameters of a running plug-in item to and from its Params.
void SaveVSTParams(TDSPItemC *AItem);
void LoadVSTParams(TDSPItemC *AItem);

// The items a user may add to a chain (the caller owns the list): the three built-in
// processors, then the Winamp and VST catalogues.
std::unique_ptr<TDSPItemsC> GetAvailableDSPPlugins();
