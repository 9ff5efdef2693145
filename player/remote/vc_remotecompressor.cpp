// The remote actions on the compressor of the main output's DSP chain (its second item).
#include "audio/vc_dspmanager.h"
#include "core/formatting.h"
#include "player/remote/vc_remote.h"

#include <QLocale>
#include <array>

namespace vc {

namespace {

// Default is kept as text because the item's parameters are handled as strings, so it can be put
// into the answer without converting it. Min and Max are both inclusive: a ratio of 1 or 100
// passes, 0.5 does not.
struct TCompressorValue
{
    const char *Default;
    double Min, Max;
};
// gain dB, threshold dB, ratio, attack ms, release ms: what the processor accepts.
constexpr std::array<TCompressorValue, 5> cValues{{{"3", -60, 60},
                                                   {"-16", -60, 0},
                                                   {"5", 1, 100},
                                                   {"10", 0.01, 1000},
                                                   {"200", 0.01, 5000}}};

// Gives null when the host, its DSP manager or the item list is missing, when the chain has fewer
// than two items, or when the item at index 1 is something other than the built-in compressor.
// Both callers run it inside RunMain and use the pointer only there, so the item is looked up
// afresh for each request.
TDSPItemC *Compressor(TRemoteControl &ARemote)
{
    TDSPManager *dsp = ARemote.Host() ? ARemote.Host()->MainDSP() : nullptr;
    TDSPItemsC *list = dsp ? dsp->DSPList() : nullptr;
    if (!list || list->Count() < 2)
        return nullptr;
    TDSPItemC *item = list->Items(1);
    if (item->T != TDSPType::dspIntegrated || item->IntDSPKind != TIntDSPKind::dspCompressor)
        return nullptr;
    return item;
}

void GetCompressor(TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    // Stays empty when the lambda returns early, which is how the code after RunMain recognises
    // that there is no compressor to report.
    QString line;
    ARemote.RunMain([&] {
        const TDSPItemC *item = Compressor(ARemote);
        if (!item)
            return;
        line = QStringLiteral("<Compressor On=\"%1\"")
                   .arg(item->State == TPluginState::psActive ? QStringLiteral("True") : QStringLiteral("False"));
        // Stored parameters count only as a complete set of five. With three stored, for example,
        // all of them are passed over and the answer carries 3, -16, 5, 10 and 200, so Params is
        // never read past its end.
        const bool stored = item->Params.size() == 5;
        for (int i = 0; i < 5; ++i)
            line += QStringLiteral(" Value%1=\"%2\"")
                        .arg(i)
                        .arg(XMLEscape(stored ? item->Params[i] : QString::fromLatin1(cValues[size_t(i)].Default)));
        line += QStringLiteral(" />");
    });
    if (line.isEmpty()) {
        AAnswer.EmptyXml(); // no compressor
        return;
    }
    TRemoteXml xml;
    xml.Line(QStringLiteral("<DSP>"));
    xml.Line(line);
    xml.Line(QStringLiteral("</DSP>"));
    xml.Into(AAnswer);
}

// All five values must be numbers ("." as the decimal point) the processor accepts;
// otherwise nothing changes.
bool SetCompressor(TRemoteControl &ARemote, const TRemoteQuery &AQuery)
{
    // All five texts are checked before the main thread is involved, so a bad fifth value cannot
    // leave the first four applied. The trimmed text itself is kept, not the parsed number: " -16
    // " is stored as "-16".
    QStringList values;
    for (int i = 0; i < 5; ++i) {
        const QString text = AQuery.Value(QStringLiteral("value%1").arg(i)).trimmed();
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        if (!ok || v < cValues[size_t(i)].Min || v > cValues[size_t(i)].Max)
            return false;
        values << text;
    }
    // The comparison is exact, so any text other than "True", including "true" or "1", switches
    // the compressor off.
    const bool on = AQuery.Value(QStringLiteral("on")) == QLatin1String("True");
    ARemote.RunMain([&] {
        TDSPItemC *item = Compressor(ARemote);
        if (!item)
            return;
        TDSPManager *dsp = ARemote.Host()->MainDSP();
        // Must be read before State is overwritten, as the comparison below decides between
        // updating, starting and stopping.
        const TPluginState old = item->State;
        item->State = on ? TPluginState::psActive : TPluginState::psOff;
        item->Params = values;
        // With the state unchanged, an existing processor only has to take over the new
        // parameters. A changed state starts or stops index 1, the same position Compressor()
        // looks at; Params is already set by then, so a start finds the new values.
        if (item->State == old) {
            if (item->IntDsp)
                item->IntDsp->UpdateDSP();
        } else if (on) {
            dsp->StartDSP(1);
        } else {
            dsp->StopDSP(1);
        }
        dsp->Changed();
    });
    return true;
}

} // namespace

// The result tells whether the action belongs here, not whether it succeeded: a rejected value is
// answered with 400 and still returns true. On false the answer is left untouched.
bool DispatchCompressorAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                              TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("getcompressor"))
        GetCompressor(ARemote, AAnswer);
    else if (AAction == QLatin1String("setcompressor")) {
        if (SetCompressor(ARemote, AQuery))
            AAnswer.Text(QStringLiteral("OK"));
        else
            AAnswer.Text(QStringLiteral("E009: Invalid value"), 400);
    } else
        return false;
    return true;
}

} // namespace vc
