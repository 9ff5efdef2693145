#pragma once
// The stored form of one member of a DSP chain, and the chain's list. The list order is
// the processing order; the chain manager fills the run-time fields.
#include "core/settingsstore.h"

#include <QStringList>
#include <QObject>
#include <memory>

class TIntegratedDSP; // a running built-in processor (audio engine)

class TDSPItemC : public TCollectionItem
{
    Q_OBJECT
public:
    enum class TDSPType { dspPlugin, dspIntegrated };
    Q_ENUM(TDSPType)
    enum class TPluginType { ptDSP, ptGEN, ptVST };
    Q_ENUM(TPluginType)
    enum class TPluginState { psOff, psActive };
    Q_ENUM(TPluginState)
    enum class TIntDSPKind { dspEqualizer, dspCompressor, dspGain };
    Q_ENUM(TIntDSPKind)

private:
    Q_PROPERTY(TDSPType T MEMBER T)
    Q_PROPERTY(QStringList Params MEMBER Params)
    Q_PROPERTY(QString DispName MEMBER DispName)
    Q_PROPERTY(QString PluginPath MEMBER PluginPath)
    Q_PROPERTY(TPluginType PluginType MEMBER PluginType)
    Q_PROPERTY(TPluginState State MEMBER State)
    Q_PROPERTY(TIntDSPKind IntDSPKind MEMBER IntDSPKind)
    Q_PROPERTY(QString PresetName MEMBER PresetName)

public:
    explicit TDSPItemC(TCollection *ACollection = nullptr);
    ~TDSPItemC() override;

    TDSPType T = TDSPType::dspPlugin;
    // Equalizer: one gain (dB, integer) per band; compressor: gain, threshold, ratio,
    // attack, release; gain: one value in dB; VST: one value per parameter. "." as the
    // decimal point whatever the locale.
    QStringList Params;
    QString DispName;
    QString PluginPath; // full path of a plug-in file
    TPluginType PluginType = TPluginType::ptDSP;
    TPluginState State = TPluginState::psOff;
    TIntDSPKind IntDSPKind = TIntDSPKind::dspEqualizer;
    QString PresetName; // the last equalizer preset applied

    // Run-time state, filled only by the chain manager and never stored.
    std::unique_ptr<QObject> Frm;           // the plug-in's parameter window (a widget)
    quint64 H = 0;                          // plug-in handle while it runs
    std::shared_ptr<TIntegratedDSP> IntDsp; // owned; shared_ptr only so this layer need not know the class

    // Copies T, DispName, PluginPath, PluginType, IntDSPKind and H; never State, Params
    // or PresetName.
    void AssignTo(TCollectionItem *ADest) const override;
};

using TDSPType = TDSPItemC::TDSPType;
using TPluginType = TDSPItemC::TPluginType;
using TPluginState = TDSPItemC::TPluginState;
using TIntDSPKind = TDSPItemC::TIntDSPKind;

class TDSPItemsC : public TCollectionOf<TDSPItemC>
{
    Q_OBJECT
public:
    using TCollectionOf<TDSPItemC>::TCollectionOf;
};
