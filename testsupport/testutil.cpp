/*
 * Gives the tests their child processes, ports, files and waiting. The WAVE writers are stacked: a
 * tone becomes float samples, these become raw bytes, and one function puts the header before them
 * and passes the whole to the plain file writer. The ffprobe query goes through the same process
 * runner, so a failed start, a timeout and unusable output all reach the caller as -1.
 */
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <string>

namespace vctest {

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // The condition is asked once more, as it may have come true since the loop last tested
        // it.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; without the sleep the loop would
        // keep a core busy.
        QThread::msleep(1);
    }
    return true;
}

// *out gets stdout and stderr together and stays untouched after a failed start or a timeout. A
// crash also returns -1, but its output is stored.
int runProgram(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    // A child that reads its standard input gets end of file here instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveProgram(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

double probeSeconds(const QString &path)
{
    QByteArray out;
    if (runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "json", path}, &out) != 0)
        return -1;
    const QJsonValue d = QJsonDocument::fromJson(out).object().value("format").toObject().value("duration");
    bool ok = false;
    const double seconds = d.toString().toDouble(&ok);
    return ok ? seconds : -1;
}

QByteArray pseudoRandomBytes(int ACount, quint32 ASeed)
{
    QByteArray out;
    out.reserve(ACount);
    quint32 x = ASeed;
    for (int i = 0; i < ACount; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        out += char(x >> 24);
    }
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray utf16LeWithBom(const QString &text)
{
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

bool writeWavFile(const QString &path, const QByteArray &data, int formatTag, int chans, int rate, int bits)
{
    QByteArray h;
    auto u32 = [&](uint32_t v) { h.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { h.append(reinterpret_cast<const char *>(&v), 2); };
    h.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, so 1000 data
    // bytes give 1036.
    u32(uint32_t(36 + data.size()));
    h.append("WAVEfmt ");
    u32(16);
    u16(uint16_t(formatTag));
    u16(uint16_t(chans));
    u32(uint32_t(rate));
    u32(uint32_t(rate * chans * bits / 8));
    u16(uint16_t(chans * bits / 8));
    u16(uint16_t(bits));
    h.append("data");
    u32(uint32_t(data.size()));
    return writeFile(path, h + data);
}

bool writeFloatWav(const QString &path, const std::vector<float> &samples, int chans, int rate)
{
    const QByteArray data(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    return writeWavFile(path, data, 3, chans, rate, 32);
}

bool defineNullSoundDevice()
{
    char tmpl[] = "/tmp/vc_sound_home_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    std::ofstream(std::string(tmpl) + "/.asoundrc")
        << "pcm.vcnull {\n type null\n hint { show on description \"Test sink\" }\n}\n";
    setenv("HOME", tmpl, 1);
    return true;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    // The port in addr is still 0, so the kernel picks one; getsockname then tells which. It is
    // held only until the close below.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool writeToneWav(const QString &path, double seconds, double freq, int rate)
{
    // Two floats for each frame: 0.5 s at 44100 makes 22050 frames and 44100 floats.
    std::vector<float> s(size_t(seconds * rate) * 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * freq * double(i) / rate));
    return writeFloatWav(path, s, 2, rate);
}

} // namespace vctest
