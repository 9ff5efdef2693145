#pragma once
// Inside the audio library: one encoder attached to a channel.
//
// The channel's last DSP copies each block into the encoder's float ring (on a
// device's update thread it never waits: a full ring drops and counts). The
// encoder's writer thread converts the samples to the asked format and feeds
// the sink: a program's standard input, a caller's procedure or libFLAC. A
// program's standard output is read by a second thread; what it (or libFLAC)
// produces goes to the caller's procedure and to the outputs (a cast, the
// stream server).
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/pa_ring.h"
#include "platform/winapi/process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;

namespace vc::al::enc {

// Where encoded bytes go besides the caller's procedure.
class Output
{
public:
    virtual ~Output() = default;
    // False when the connection is gone (reported once by the encoder).
    virtual bool Send(const char *data, size_t len) = 0;
    virtual bool SetTitle(const std::string &title, const std::string &url) = 0;
    virtual bool SendMeta(DWORD type, const void *data, DWORD len);
    virtual std::string Stats(DWORD type, const char *pass);
    // A server that expects the stream at its own pace (a cast) unless told otherwise.
    virtual bool WantsRealTime() const { return false; }
    // The last Send failed because the server took nothing for the cast time-out.
    virtual bool TimedOut() const { return false; }
    // Listeners being served (a server); -1 for a cast.
    virtual int Listeners() { return -1; }
    virtual void Close() = 0;
};

class Encoder : public std::enable_shared_from_this<Encoder>
{
public:
    enum class Kind { Program, User, Flac };

    Encoder() = default;
    ~Encoder();

    HENCODE handle = 0;
    DWORD channel = 0;
    DWORD flags = 0;
    Kind kind = Kind::Program;
    int freq = 44100;
    int chans = 2;         // what the encoder gets
    int inChans = 2;       // what the channel gives (more than chans: mixed down to mono)
    int bits = 16;         // 8, 16, 24, 32 integer or 32 float
    bool isFloat = false;
    bool bigEndian = false;

    // Attaches to the channel and starts the threads; false with the error set.
    bool Begin();
    // Stops: queue true lets what is queued reach the encoder first. Returns false
    // when the program ended with an error.
    bool Finish(bool queue);

    void SetPaused(bool p) { paused.store(p); }
    bool Paused() const { return paused.load(); }
    bool Running() const { return !ended.load(); }
    uint64_t Dropped() const { return dropped.load(); }
    void SetNotify(ENCODENOTIFYPROC *proc, void *user);
    void SetOutput(std::shared_ptr<Output> out);
    std::shared_ptr<Output> GetOutput();

    // program
    QString program;
    QStringList args;
    ENCODEPROC *outProc = nullptr;
    void *outUser = nullptr;
    // user procedure / FLAC
    ENCODEPROCEX *userProc = nullptr;
    void *userUser = nullptr;
    std::string fileName;   // StartUser with a file / FLAC_StartFile
    std::string flacOptions;
    int startError = 0;     // set by Begin
    std::shared_ptr<void> flac; // libFLAC's state (enc_flac.cpp)

    // Sends encoded bytes to the caller's procedure and the output.
    void Deliver(const char *data, size_t len);
    // Reports a status once per kind of failure.
    void Report(DWORD status);

private:
    static void Dsp(HDSP h, DWORD channel, void *buffer, DWORD length, void *user);
    static void FreeSync(HSYNC h, DWORD channel, DWORD data, void *user);
    bool Complete(bool queue);
    void WriterLoop();
    void ReaderLoop();
    size_t Convert(const float *src, size_t samples, unsigned char *dst);
    bool WriteSink(const unsigned char *data, size_t len);
    bool OpenSink();
    void CloseSink();
    void WavHeader(std::vector<unsigned char> &out) const;
    void Pace(size_t samples);

    HDSP dsp_ = 0;
    HSYNC freeSync_ = 0;
    std::unique_ptr<PaRing> ring_;
    std::atomic<bool> paused{false};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> finishCalled_{false};
    std::atomic<bool> writerDone_{false};
    std::atomic<bool> discard_{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> sinkDead_{false};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> offset_{0};
    // Real-time pacing of a reader that is not a device's update thread.
    std::atomic<bool> castPace_{false};
    bool paceStarted_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    uint64_t paceFrames_ = 0;
    std::mutex wake_;
    std::condition_variable dataCv_;   // the writer waits for data
    std::condition_variable roomCv_;   // a waiting reader waits for room

    vc::ProcessHandle proc_;
    int inFd_ = -1;
    int outFd_ = -1;
    FILE *userFile_ = nullptr;
    std::thread writer_;
    std::thread reader_;

    std::mutex notifyLock_;
    ENCODENOTIFYPROC *notify_ = nullptr;
    void *notifyUser_ = nullptr;
    std::atomic<bool> reportedEncoder_{false};
    std::atomic<bool> reportedCast_{false};

    std::mutex outLock_;
    std::shared_ptr<Output> out_;
    bool attached_ = false;
    std::vector<char> early_;
};

using EncoderPtr = std::shared_ptr<Encoder>;

// libFLAC behind an encoder (enc_flac.cpp): samples arrive packed little-endian.
bool FlacOpen(Encoder &e);
bool FlacWrite(Encoder &e, const unsigned char *data, size_t len);
void FlacClose(Encoder &e);

// The encoder table.
EncoderPtr FindEncoder(HENCODE h);
HENCODE RegisterEncoder(const EncoderPtr &e);
void UnregisterEncoder(HENCODE h);
// The encoders on a channel.
std::vector<EncoderPtr> OnChannel(DWORD channel);

// The stream server's certificate and key files (BASS_SetConfigPtr), and reading them back.
void SetServerFile(DWORD option, const std::string &path);
std::string ServerFile(DWORD option);

// The stream server for an ASF stream written as MMS-over-HTTP chunks (a "$H" header
// chunk, then "$D" data chunks, as FFmpeg's asf_stream muxer writes them) on port (as
// BASS_Encode_ServerInit takes it): a plain HTTP listener gets the ASF bytes, a player
// that speaks MMS over HTTP the chunks; every listener gets the header first. Listeners
// beyond maxListeners (above 0) are refused. Null with the error set.
std::shared_ptr<Output> ServeAsf(const std::string &port, size_t buffer, size_t burst, int maxListeners);

// Socket helpers shared by the cast clients and the server.
// Connects with a time-out; -1 with the error set (FILEOPEN refused/unknown host, TIMEOUT).
int ConnectTcp(const std::string &host, int port, int timeoutMs);
// Writes everything to a pipe or socket (no SIGPIPE from a socket); false on an error.
bool WriteAll(int fd, const void *data, size_t len, bool socket);
bool SendAll(int fd, const char *data, size_t len);
// Reads one header block (up to "\r\n\r\n" or a line for Shoutcast), bounded by timeoutMs.
std::string ReadHead(int fd, int timeoutMs, bool oneLine);
std::string Base64(const std::string &s);

// A connection to a server or from a listener, plain or TLS.
struct Conn
{
    int fd = -1;
    ::ssl_st *ssl = nullptr;

    bool Write(const char *data, size_t len);
    // A header block (or one line), bounded by timeoutMs.
    std::string Head(int timeoutMs, bool oneLine);
    // Starts TLS 1.2 or newer to host, checking its certificate against the system's
    // trusted authorities and its name or address; false with the error set.
    bool StartClientTls(const std::string &host);
    void Close();
};
std::string UrlEncode(const std::string &s);

} // namespace vc::al::enc
