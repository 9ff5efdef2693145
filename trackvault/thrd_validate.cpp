/*
 * Checks audio files one after another and turns the problems of a file into one string of
 * reasons. The worker hands a path of its list to ValidateTrack, which looks for the file, opens
 * it for decoding, lets TestStream read it through once for silence and length, and then reads its
 * tag. An empty string means no problem and gives no report. The stop test travels down to the
 * decode loop, so a long file can be left early.
 */
#include "trackvault/thrd_validate.h"

#include "core/playlistentry.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_media.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vc::tv {

// Returns the field itself, so a caller can overwrite the text; 4 and an index out of range both
// reach the tag text.
QString &TValidateReasons::operator[](int AIndex)
{
    switch (AIndex) {
    case 0:
        return Missing;
    case 1:
        return NotPlayable;
    case 2:
        return Silence;
    case 3:
        return Corrupted;
    default:
        return NoTag;
    }
}

namespace {

constexpr DWORD ValidateBlockBytes = 32768; // 8192 float samples

// The audio tests of an open stream: the silence reason and the short-decode reason.
void TestStream(HSTREAM AStream, const QString &AFN, int ASilenceSeconds, const TValidateReasons &AReasons,
                const std::function<bool()> &AStop, QString &AOut)
{
    // The stream decodes to 4-byte floats over all its channels: 5 s of 44.1 kHz stereo are 5 *
    // 44100 * 2 * 4 = 1,764,000 bytes.
    const int64_t silenceBytes = int64_t(BASS_ChannelSeconds2Bytes(AStream, double(ASilenceSeconds)));
    std::vector<float> buf(ValidateBlockBytes / sizeof(float));
    int64_t decoded = 0;
    int64_t silentRun = 0;
    bool silenceFound = false;
    for (;;) {
        const DWORD got = BASS_ChannelGetData(AStream, buf.data(), ValidateBlockBytes);
        if (got == 0 || got == DWORD(-1))
            break;
        decoded += got;
        if (!silenceFound) {
            const size_t n = got / sizeof(float);
            for (size_t i = 0; i < n; ++i) {
                if (std::fabs(buf[i]) < ValidateSilenceLevel) {
                    // The run counts samples and goes on across block borders; one louder sample
                    // in any channel starts it again from 0.
                    if (++silentRun * 4 > silenceBytes) {
                        silenceFound = true;
                        break;
                    }
                } else {
                    silentRun = 0;
                }
            }
        }
        if (AStop && AStop())
            break;
    }
    if (silenceFound)
        AOut += AReasons.Silence + u' ';
    // Only a length the file states can be missed; a guessed one (an MP3 without an encoder
    // header) says nothing about how much should decode.
    double declared = 0;
    // Asked again because a stop also ends the loop above, and its partial byte count would look
    // like a short decode.
    const bool stopped = AStop && AStop();
    // Up to a tenth may be missing: a file that states 200 s is reported when less than 180 s
    // decode.
    if (!stopped && vc::audiolib::MediaDeclaredLength(QFile::encodeName(AFN).toStdString(), declared) &&
        decoded < int64_t(std::trunc(double(BASS_ChannelSeconds2Bytes(AStream, declared)) * 0.9)))
        AOut += AReasons.Corrupted + u' ';
}

} // namespace

QString ValidateTrack(const QString &AFN, int ASilenceSeconds, const TValidateReasons &AReasons,
                      const std::function<bool()> &AStop)
{
    if (!QFileInfo(AFN).isFile())
        return AReasons.Missing;
    QString out;
    const HSTREAM h = BASS_StreamCreateFile(FALSE, AFN.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!h) {
        out += QString(AReasons.NotPlayable).replace(QStringLiteral("%d"), QString::number(BASS_ErrorGetCode())) + u' ';
    } else {
        TestStream(h, AFN, ASilenceSeconds, AReasons, AStop, out);
        BASS_StreamFree(h);
    }
    // The tag is read even when the stream did not open, so one file can carry both reasons.
    TPlaylistEntry e;
    GetTrackInfo(AFN, e, 0, nullptr);
    if (e.Artist.trimmed().isEmpty() || e.Title.trimmed().isEmpty())
        out += AReasons.NoTag + u' ';
    return out;
}

TValidateThread::TValidateThread(int ASilenceSeconds, const TValidateReasons &AReasons)
    : TScanThreadBase(QStringLiteral("TValidateThread")), FSilenceDuration(ASilenceSeconds), FReasons(AReasons)
{
}

// Waits here because ProcessItem uses FReasons, which is gone once this destructor has finished.
TValidateThread::~TValidateThread() { TerminateAndWait(); }

void TValidateThread::Prepare()
{
    TScanThreadBase::Prepare();
    // The lowest priority for this thread alone: a whole process at idle could not be
    // raised back without privileges.
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 19);
}

void TValidateThread::ProcessItem(int AIndex)
{
    const QString fn = L[AIndex];
    // After a stop the tests may have been cut short, so their reasons are dropped.
    const QString reasons = ValidateTrack(fn, FSilenceDuration, FReasons, AbortTest());
    if (!reasons.isEmpty() && !Terminated())
        ReportResult(false, fn, reasons);
}

} // namespace vc::tv
