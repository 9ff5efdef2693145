/*
 * Turns text into speech by collecting espeak-ng's samples in memory and writing them out as one
 * WAV file. SpeakToWavFile takes the lock, starts the engine on first need, selects a voice and
 * synthesises; meanwhile SynthCallback appends each block to the buffer passed along as user data.
 * The lock is released before MakeWav adds the header and the file is saved. ListVoices shares the
 * lock and the lazy start.
 */
#include "platform/speech/speech.h"

#include <espeak-ng/speak_lib.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace vc::speech {
namespace {

// Guards gSampleRate and the engine's own state. The selected voice and rate belong to the engine,
// so the lock must be held from the voice choice to the end of synthesis.
std::mutex gLock;
int gSampleRate = 0; // 0: not initialised yet; -1: initialisation failed

struct TSynthBuffer
{
    std::vector<int16_t> Samples;
};

int SynthCallback(short *wav, int numsamples, espeak_EVENT *events)
{
    // espeak-ng passes a null wav to mark the end of synthesis. Returning 0 tells it to go on; 1
    // would abort.
    if (!wav || numsamples <= 0 || !events)
        return 0;
    auto *buf = static_cast<TSynthBuffer *>(events->user_data);
    if (buf)
        buf->Samples.insert(buf->Samples.end(), wav, wav + numsamples);
    return 0;
}

// Under gLock.
bool EnsureInitialised(QString *AError)
{
    if (gSampleRate == 0) {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, espeakINITIALIZE_DONT_EXIT);
        // A failure is kept as -1, so later calls fail at once and do not try to start the engine
        // again.
        gSampleRate = rate > 0 ? rate : -1;
        if (gSampleRate > 0)
            espeak_SetSynthCallback(&SynthCallback);
    }
    if (gSampleRate < 0) {
        if (AError)
            *AError = QStringLiteral("The speech synthesiser could not be started (espeak-ng data missing?).");
        return false;
    }
    return true;
}

void PutLE16(QByteArray &A, uint16_t V)
{
    A.append(char(V & 0xFF));
    A.append(char(V >> 8));
}
void PutLE32(QByteArray &A, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        A.append(char((V >> (8 * i)) & 0xFF));
}

// The header takes 44 bytes, and the RIFF size counts what follows its first 8. For 22050 samples
// the data is 44100 bytes and the RIFF size 44136.
QByteArray MakeWav(const std::vector<int16_t> &ASamples, int ARate)
{
    const uint32_t dataBytes = uint32_t(ASamples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF", 4);
    PutLE32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    PutLE32(out, 16);
    PutLE16(out, 1); // PCM
    PutLE16(out, 1); // mono
    PutLE32(out, uint32_t(ARate));
    PutLE32(out, uint32_t(ARate) * 2);
    PutLE16(out, 2);
    PutLE16(out, 16);
    out.append("data", 4);
    PutLE32(out, dataBytes);
    for (int16_t s : ASamples)
        PutLE16(out, uint16_t(s));
    return out;
}

bool SelectVoice(const TSpeechParams &AParams)
{
    if (!AParams.Voice.isEmpty()) {
        // Exact (case-insensitive) name or identifier; the last match wins.
        QByteArray chosen;
        for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v) {
            const QString name = QString::fromUtf8((*v)->name);
            const QString id = QString::fromUtf8((*v)->identifier);
            if (name.compare(AParams.Voice, Qt::CaseInsensitive) == 0 ||
                id.compare(AParams.Voice, Qt::CaseInsensitive) == 0)
                chosen = QByteArray((*v)->name);
        }
        // A name that is not found or is refused falls through to language and gender, and then to
        // "en".
        if (!chosen.isEmpty() && espeak_SetVoiceByName(chosen.constData()) == EE_OK)
            return true;
    }
    if (!AParams.Lang.isEmpty() || !AParams.Gender.isEmpty()) {
        const QByteArray lang = AParams.Lang.toLower().toUtf8();
        espeak_VOICE props;
        std::memset(&props, 0, sizeof(props));
        // props holds a bare pointer, so lang has to outlive the call below.
        props.languages = lang.isEmpty() ? nullptr : lang.constData();
        const QString g = AParams.Gender.trimmed().toLower();
        props.gender = g == QLatin1String("male") ? 1 : g == QLatin1String("female") ? 2 : 0;
        if (espeak_SetVoiceByProperties(&props) == EE_OK)
            return true;
    }
    return espeak_SetVoiceByName("en") == EE_OK;
}

} // namespace

bool SpeakToWavFile(const QString &AText, const TSpeechParams &AParams, const QString &AFileName, QString *AError)
{
    // Removed first, so that an early return leaves no speech from a previous run behind.
    QFile::remove(AFileName);
    TSynthBuffer buf;
    int rate = 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!EnsureInitialised(AError))
            return false;
        rate = gSampleRate;
        if (!SelectVoice(AParams)) {
            if (AError)
                *AError = QStringLiteral("No speech voice is installed.");
            return false;
        }
        const int r = std::clamp(AParams.Rate, -10, 10);
        // The scale is exponential: 0 gives a factor of 1 and 5 gives 3^0.5, about 1.73. The outer
        // clamp then holds the result within the engine's limits.
        const int wpm = std::clamp(int(std::lround(espeakRATE_NORMAL * std::pow(3.0, r / 10.0))),
                                   int(espeakRATE_MINIMUM), int(espeakRATE_MAXIMUM));
        espeak_SetParameter(espeakRATE, wpm, 0);
        espeak_SetParameter(espeakVOLUME, 100, 0);
        const QByteArray text = AText.toUtf8();
        // The size includes the terminating zero. The address of buf comes back to SynthCallback
        // in the events.
        const espeak_ERROR err = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                              espeakCHARS_UTF8, nullptr, &buf);
        if (err == EE_OK)
            espeak_Synchronize();
        if (err != EE_OK) {
            if (AError)
                *AError = QStringLiteral("Speech synthesis failed (error %1).").arg(int(err));
            return false;
        }
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written WAV does
    // not appear under the target name.
    QSaveFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeWav(buf.Samples, rate)) < 0 || !f.commit()) {
        if (AError)
            *AError = QStringLiteral("Unable to write the speech file %1: %2").arg(AFileName, f.errorString());
        QFile::remove(AFileName);
        return false;
    }
    return true;
}

QStringList ListVoices()
{
    std::lock_guard<std::mutex> lock(gLock);
    QStringList res;
    // A failed start gives an empty list, with no reason reported.
    if (!EnsureInitialised(nullptr))
        return res;
    for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v)
        res << QString::fromUtf8((*v)->identifier);
    res.sort();
    return res;
}

} // namespace vc::speech
