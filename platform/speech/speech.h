#pragma once
// Text to speech into a WAV file, over espeak-ng. The engine is one per process and not
// re-entrant, so every call is serialised here; callers may come from any thread.
#include <QString>
#include <QStringList>

namespace vc::speech {

struct TSpeechParams
{
    // -10 (a third of the normal speed) .. 10 (three times); 0 normal.
    int Rate = 0;
    // A voice name or identifier as ListVoices gives it (case-insensitive); empty: the
    // voice for Lang and Gender, or the default voice.
    QString Voice;
    // A language code ("en", "de", "en-gb"); empty: any.
    QString Lang;
    // "male", "female" or empty.
    QString Gender;
};

// Speaks AText into AFileName (16-bit mono PCM WAV at the synthesiser's rate). On failure
// the file is removed and AError says why.
bool SpeakToWavFile(const QString &AText, const TSpeechParams &AParams, const QString &AFileName,
                    QString *AError = nullptr);

// The installed voices: "identifier" of each, sorted.
QStringList ListVoices();

} // namespace vc::speech
