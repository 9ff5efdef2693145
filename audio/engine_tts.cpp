/*
 * Turns text or the current time into audio that plays like any other stream. For speech,
 * CreateStream collects the parameters, has SynthesizeSpeech write a file, measures its peak to
 * set the gain and then opens it; the engine owns that file and deletes it on stop or destruction.
 * For time announcements, the hour and minute recordings are decoded in full into one push stream,
 * so the whole length is known before playback starts.
 */
#include "audio/engine_tts.h"

#include "audio/audio_main.h"
#include "audio/tts_levels.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/utils.h"
#include "platform/speech/speech.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
template <class T> TPlaybackEngine *Make(const QString &AFN, uint32_t AMixer)
{
    return new T(AFN, AMixer);
}

DWORD ZeroProc(HSTREAM, void *buffer, DWORD length, void *)
{
    std::memset(buffer, 0, length);
    return length;
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineTTS_SpeechAPI::Class{"TPlaybackEngineTTS_SpeechAPI",
                                                                   &Make<TPlaybackEngineTTS_SpeechAPI>};
const TPlaybackEngineClassRec TPlaybackEngineTimeAnn::Class{"TPlaybackEngineTimeAnn", &Make<TPlaybackEngineTimeAnn>};

TPlaybackEngineTTS::~TPlaybackEngineTTS()
{
    // Covers an engine destroyed without DoStop, which clears the name after deleting.
    if (!FSpeechFile.isEmpty())
        QFile::remove(FSpeechFile);
}

float TPlaybackEngineTTS::PeakLevel(const QString &AFN)
{
    const HSTREAM h = BASS_StreamCreateFile(FALSE, AFN.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!h)
        return 0;
    // 128000 floats are 512000 bytes; total counts bytes, hence the divisions by 4. The samples of
    // all channels count, so 44100 Hz stereo is measured for about 1.45 s.
    std::vector<float> buf(128000);
    DWORD total = 0;
    while (total < 512000) {
        const DWORD got = BASS_ChannelGetData(h, buf.data() + total / 4, 512000 - total);
        if (got == DWORD(-1) || got == 0)
            break;
        total += got;
    }
    float peak = 0;
    for (DWORD i = 0; i < total / 4; ++i)
        peak = std::max(peak, std::fabs(buf[i]));
    BASS_StreamFree(h);
    // A peak of 0.5 gives about -6 dB and full scale gives 0; pure silence gives minus infinity.
    return float(20.0 * std::log10(double(peak)));
}

void TPlaybackEngineTTS::CreateStream()
{
    TParams p;
    p.Rate = GetTTSParamInt(FFN);
    p.Voice = GetTTSVoice(FFN);
    p.Lang = GetTTSLanguage(FFN);
    p.Gender = GetTTSGender(FFN);
    // The playback's clock is preferred, so times spoken in the text follow the station time.
    const QDateTime now = FPlayback ? FPlayback->CurrentTime() : QDateTime::currentDateTime();
    QString fileError;
    // A body naming a file is read aloud only when the data folder's access rules allow it.
    const QString text = GetTTSText(FFN, true, now, [](const QString &APath) { return IsFileAccessAllowed(APath, true); },
                                    &fileError);
    TResult r;
    // A refused or unreadable file also ends up here with no text; its own message then replaces
    // the general one.
    if (text.trimmed().isEmpty()) {
        r.IsError = true;
        r.ErrorText = fileError.isEmpty() ? QStringLiteral("Nothing to speak") : fileError;
    } else {
        r = SynthesizeSpeech(text, p);
    }
    // Stored before the error check, so a file named in a failed result is still deleted later.
    FSpeechFile = r.FN;
    if (r.IsError) {
        const QString msg = QStringLiteral("TTS Error: %1 (%2)").arg(r.ErrorText, r.FN);
        // Only one of the two gets the message: the playback is used when nobody is connected to
        // the event.
        if (!OnReportEvent.empty())
            OnReportEvent(msg, 0);
        else if (FPlayback)
            FPlayback->ReportPlaybackError(msg);
        return;
    }
    if (r.IsAsync) {
        // BASS_MIXER_END would finish the mixer as soon as it has no source; the endless silent
        // channel prevents that while speech is still to come.
        FStream = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END);
        if (!FStream)
            return;
        FSilenceChan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, &ZeroProc, nullptr);
        BASS_Mixer_StreamAddChannel(FStream, FSilenceChan, BASS_STREAM_AUTOFREE);
        FNoDuration = true;
        return;
    }
    // Capped levelling: near-silent output is not boosted into noise.
    FPreamp->SetByIndex(TPreampValues::piTagLevel, vc::SpeechLevelGain(PeakLevel(FSpeechFile)));
    FStream = BASS_StreamCreateFile(FALSE, FSpeechFile.utf16(), 0, 0,
                                    BASS_UNICODE | BASS_ASYNCFILE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FStream)
        return;
    // An unknown length leaves FLength as it was.
    const QWORD len = BASS_ChannelGetLength(FStream, BASS_POS_BYTE);
    if (len != QWORD(-1))
        FLength = int32_t(BASS_ChannelBytes2Seconds(FStream, len) * 1000.0);
}

void TPlaybackEngineTTS::DoStop()
{
    // Playback stops before its file is deleted, as an open file may not be removable.
    TPlaybackEngineBass::DoStop();
    if (!FSpeechFile.isEmpty()) {
        QFile::remove(FSpeechFile);
        FSpeechFile.clear();
    }
}

TPlaybackEngineTTS::TResult TPlaybackEngineTTS_SpeechAPI::SynthesizeSpeech(const QString &AText, const TParams &AParams)
{
    TResult r;
    // A fresh UUID per call keeps engines that speak at the same time from sharing a file.
    r.FN = QDir::tempPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128).toUpper() +
           QStringLiteral(".wav");
    QDir().mkpath(QDir::tempPath());
    QFile::remove(r.FN);
    vc::speech::TSpeechParams sp;
    sp.Rate = AParams.Rate;
    sp.Voice = AParams.Voice;
    sp.Lang = AParams.Lang;
    sp.Gender = AParams.Gender;
    QString err;
    if (!vc::speech::SpeakToWavFile(AText, sp, r.FN, &err)) {
        r.IsError = true;
        r.ErrorText = err;
        // A partly written file is removed and the name cleared, so the caller holds nothing to
        // clean up.
        QFile::remove(r.FN);
        r.FN.clear();
    }
    return r;
}

// ---- time announcement -------------------------------------------------------------------

HSTREAM vc::BuildAnnouncement(const QString &AFolder, int AHour, int AMinute, int32_t &AErrCode)
{
    // "-" stands for no second recording and is skipped in the loop, whereas an empty name means
    // the file was not found. Both names are checked before any stream exists, so these returns
    // have nothing to free.
    AErrCode = 0;
    QString firstName, secondName;
    vc::AnnouncementNames(AHour, AMinute, firstName, secondName);
    const QString first = vc::FindAnnouncementFile(AFolder, firstName);
    const QString second = secondName == QLatin1String("-") ? QStringLiteral("-") : vc::FindAnnouncementFile(AFolder, secondName);
    if (first.isEmpty()) {
        AErrCode = 3002;
        return 0;
    }
    if (second.isEmpty()) {
        AErrCode = 3003;
        return 0;
    }
    // Decoding needs no output, so the streams are made on BASS's "no sound" device 0. The
    // previous device is restored after success and failure alike.
    const DWORD oldDevice = BASS_GetDevice();
    BASS_SetDevice(0);
    HSTREAM push = 0, mixer = 0, file = 0;
    try {
        push = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
        CheckBassError();
        // Converts each recording to the 44100 Hz stereo float layout the push stream expects,
        // whatever format the file has.
        mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        CheckBassError();
        std::vector<char> buf(65536);
        for (const QString &fn : {first, second}) {
            if (fn == QLatin1String("-"))
                continue;
            file = BASS_StreamCreateFile(FALSE, fn.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
            // Read at once, so the catch block keeps this code instead of the exception's.
            if (!file)
                AErrCode = BASS_ErrorGetCode();
            CheckBassError();
            BASS_Mixer_StreamAddChannel(mixer, file, BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_DOWNMIX);
            CheckBassError();
            file = 0; // the mixer frees it
            // Pulls until the mixer runs dry, which queues the complete recording before the next
            // one is added.
            for (;;) {
                const DWORD got = BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size()));
                if (got == DWORD(-1) || got == 0)
                    break;
                BASS_StreamPutData(push, buf.data(), got);
            }
            // The mixer ended with its source; the next file starts it again.
            BASS_ChannelSetPosition(mixer, 0, BASS_POS_BYTE);
        }
        // Without this end mark the push stream would wait for more data instead of ending.
        BASS_StreamPutData(push, nullptr, BASS_STREAMPROC_END);
        BASS_StreamFree(mixer);
    } catch (const EAudioException &e) {
        if (AErrCode == 0)
            AErrCode = e.ErrCode();
        // Handles not yet created, or already given to the mixer, are 0 and skipped.
        for (HSTREAM h : {push, file, mixer})
            if (h)
                BASS_StreamFree(h);
        push = 0;
    }
    BASS_SetDevice(oldDevice);
    return push;
}

void TPlaybackEngineTimeAnn::CreateStream()
{
    const QDateTime now = FPlayback ? FPlayback->CurrentTime() : QDateTime::currentDateTime();
    // Skips the 8 characters of "saytime="; the rest is the folder. FErrCode is what
    // GetEngineErrorCode answers afterwards.
    FStream = vc::BuildAnnouncement(FFN.mid(8).trimmed(), now.time().hour(), now.time().minute(), FErrCode);
    if (FErrCode != 0 || !FStream)
        return;
    // Putting no data just returns the number of bytes queued, here the whole announcement. At
    // 352800 bytes per second, 705600 bytes give 2000 ms.
    const DWORD queued = BASS_StreamPutData(FStream, nullptr, 0);
    if (queued != DWORD(-1))
        FLength = std::max(0, int32_t(BASS_ChannelBytes2Seconds(FStream, queued) * 1000.0));
}
