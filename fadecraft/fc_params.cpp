/*
 * Turns parameter texts into a TFadecraftParams and applies that to a track's own data.
 * ParseParams walks the list in order, trying the file keys first, then the defaults and the
 * handle, then the keys numbered by track; an unknown parameter is skipped without notice.
 * LoadTrack then builds the two copies of a track, of which only T sees the parsed values.
 */
#include "fadecraft/fc_params.h"

namespace vc::fadecraft {

namespace {

// Empty when the text is no whole number or does not fit an int; blanks around it are allowed.
std::optional<int32_t> ToInt(const QString &AValue)
{
    bool ok = false;
    const int v = AValue.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

// A negative value leaves the earlier one: "later wins" among the values that count.
void TakeNonNegative(std::optional<int32_t> &ADest, const QString &AValue)
{
    const std::optional<int32_t> v = ToInt(AValue);
    if (v && *v >= 0)
        ADest = v;
}

// AKey includes the "=", so "-fi1=" does not match "-fi10=5". AOut stays untouched without a
// match.
bool Value(const QString &AParam, const QString &AKey, QString &AOut)
{
    if (!AParam.startsWith(AKey))
        return false;
    AOut = AParam.mid(AKey.size());
    return true;
}

} // namespace

QStringList SplitParamText(const QString &AText)
{
    QStringList out = AText.split(QLatin1Char(' '));
    out.removeAll(QString());
    return out;
}

TFadecraftParams ParseParams(const QStringList &AParams)
{
    TFadecraftParams p;
    for (const QString &a : AParams) {
        QString v;
        bool fileKey = false;
        for (int i = 0; i < kMaxTracks; ++i) {
            if (a.startsWith(QStringLiteral("-fn%1").arg(i))) {
                // Only the first "=" divides key and value, so a path may contain more of them. A
                // key without one clears the file.
                const qsizetype eq = a.indexOf(QLatin1Char('='));
                p.Files[size_t(i)] = eq < 0 ? QString() : a.mid(eq + 1);
                fileKey = true;
            }
        }
        if (fileKey)
            continue;
        // Unlike the track keys, a later unreadable default does not keep the earlier value but
        // resets it to -1.
        if (Value(a, QStringLiteral("-deffi="), v))
            p.DefFadeIn = ToInt(v).value_or(-1);
        else if (Value(a, QStringLiteral("-defmx="), v))
            p.DefMixPoint = ToInt(v).value_or(-1);
        else if (Value(a, QStringLiteral("-deffo="), v))
            p.DefFadeOut = ToInt(v).value_or(-1);
        else if (Value(a, QStringLiteral("-handle="), v)) {
            bool ok = false;
            const qlonglong h = v.trimmed().toLongLong(&ok);
            // An unreadable handle must not pass for a connected player.
            p.Handle = ok && h > 0 ? uint64_t(h) : 0;
        } else {
            for (int i = 0; i < kMaxTracks; ++i) {
                TTrackParams &t = p.Tracks[size_t(i)];
                if (Value(a, QStringLiteral("-fi%1=").arg(i), v))
                    TakeNonNegative(t.FadeIn, v);
                else if (Value(a, QStringLiteral("-mx%1=").arg(i), v))
                    TakeNonNegative(t.MixPoint, v);
                else if (Value(a, QStringLiteral("-fo%1=").arg(i), v))
                    TakeNonNegative(t.FadeOut, v);
                else if (Value(a, QStringLiteral("-ci%1=").arg(i), v))
                    TakeNonNegative(t.CueIn, v);
                else if (Value(a, QStringLiteral("-co%1=").arg(i), v))
                    TakeNonNegative(t.CueOut, v);
                else if (Value(a, QStringLiteral("-lv%1=").arg(i), v)) {
                    // Unreadable counts as missing, not as -0.01 dB.
                    if (const std::optional<int32_t> lv = ToInt(v))
                        t.Level = lv;
                }
            }
        }
    }
    return p;
}

void LoadTrack(TTrack &ATrack, const TPlaylistEntry &AOwn, int AIndex, const TFadecraftParams &AParams)
{
    ATrack.ST = AOwn;
    TPlaylistEntry &t = ATrack.T;
    t = AOwn;
    // Defaults come before overrides, so an override wins: own fade-out -1, default 3000 and
    // "-fo1=5000" give track 1 a T.FadeOut of 5000, while ST keeps -1. The cue points have no
    // default.
    if (t.FadeIn < 0)
        t.FadeIn = AParams.DefFadeIn;
    if (t.MixPoint < 0)
        t.MixPoint = AParams.DefMixPoint;
    if (t.FadeOut < 0)
        t.FadeOut = AParams.DefFadeOut;
    if (AIndex < 0 || AIndex >= kMaxTracks)
        return;
    const TTrackParams &o = AParams.Tracks[size_t(AIndex)];
    t.FadeIn = o.FadeIn.value_or(t.FadeIn);
    t.MixPoint = o.MixPoint.value_or(t.MixPoint);
    t.FadeOut = o.FadeOut.value_or(t.FadeOut);
    t.CueIn = o.CueIn.value_or(t.CueIn);
    t.CueOut = o.CueOut.value_or(t.CueOut);
    // A level of -350 becomes -3.5 dB. TagLevel is written only here, so without a level key it
    // keeps what it held.
    if (o.Level) {
        ATrack.TagLevel = t.Level;
        t.Level = *o.Level / 100.0;
    }
}

} // namespace vc::fadecraft
