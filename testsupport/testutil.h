#pragma once
// Small helpers shared by the test executables.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vctest {

// Runs the Qt event loop until pred() holds or timeoutMs passes; true when it held.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Runs a program (no shell) and returns its exit code; -1 when it could not start.
int runProgram(const QString &program, const QStringList &args, QByteArray *out = nullptr,
               int timeoutMs = 60000);

// True when a program is on PATH.
bool haveProgram(const QString &program);

// A loopback port nobody listens on now (the system's pick), so parallel runs do not collide.
int freePort();

QByteArray readFile(const QString &path);
// ACount bytes that look random, the same for the same ASeed (a damaged file's content).
QByteArray pseudoRandomBytes(int ACount, quint32 ASeed);
// The bytes of a text as UTF-16LE after its byte-order mark, built by hand (not by the
// codec under test).
QByteArray utf16LeWithBom(const QString &text);

// The length of an audio file in seconds as ffprobe reads it; -1 when it cannot.
double probeSeconds(const QString &path);

// A RIFF WAVE file around already encoded sample bytes (formatTag 1 PCM, 3 float).
bool writeWavFile(const QString &path, const QByteArray &data, int formatTag, int chans, int rate, int bits);
// A 32-bit float WAVE file of interleaved samples.
bool writeFloatWav(const QString &path, const std::vector<float> &samples, int chans, int rate);
bool writeFile(const QString &path, const QByteArray &data);
// A stereo 32-bit float WAVE file of a sine tone at half scale.
bool writeToneWav(const QString &path, double seconds, double freq, int rate = 44100);

// A sound device without a sound card for this process: ALSA's null PCM named "vcnull",
// defined in a private home folder that becomes HOME. Call it before the sound library
// starts (a static initialiser); false when the folder could not be made.
bool defineNullSoundDevice();

} // namespace vctest
