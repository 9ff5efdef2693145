#pragma once
// The audio library: devices, decoding streams, mixers, splitters, syncs, DSP
// hooks, effects, tempo, recording and the WASAPI/ASIO stand-ins, under the
// function names, handles, flags and error numbers the suite's audio code uses.
//
// Conventions every caller relies on:
// - Handles are unsigned 32-bit values; 0 means the call failed and
//   BASS_ErrorGetCode() (per thread) says why. Calls that succeed set it to
//   BASS_OK.
// - Positions and lengths are byte positions of the channel concerned:
//   frames × channels × bytes per sample (4 for float, 2 for 16-bit, 1 for 8-bit).
// - File names passed with BASS_UNICODE are UTF-16 (char16_t, e.g.
//   QString::utf16()); without it they are UTF-8.
// - DSP procedures always receive 32-bit float samples, whatever the
//   channel's own sample format (as with BASS_CONFIG_FLOATDSP on).
// - Callbacks (syncs, DSPs, stream procedures, recording, WASAPI/ASIO
//   procedures) run on the library's threads; see README.md for which.
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using HSTREAM = DWORD;  // stream, mixer, splitter, tempo stream
using HSAMPLE = DWORD;
using HCHANNEL = DWORD;
using HMUSIC = DWORD;
using HRECORD = DWORD;  // recording channel
using HSYNC = DWORD;
using HDSP = DWORD;
using HFX = DWORD;
using HPLUGIN = DWORD;

// ---- error codes (numbers fixed: the suite's error texts quote them) ----
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_BUFLOST = 4;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_SSL = 10;
constexpr int BASS_ERROR_REINIT = 11;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_NOTAUDIO = 17;
constexpr int BASS_ERROR_NOCHAN = 18;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_NO3D = 21;
constexpr int BASS_ERROR_NOEAX = 22;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_FREQ = 25;
constexpr int BASS_ERROR_NOTFILE = 27;
constexpr int BASS_ERROR_NOHW = 29;
constexpr int BASS_ERROR_EMPTY = 31;
constexpr int BASS_ERROR_NONET = 32;
constexpr int BASS_ERROR_CREATE = 33;
constexpr int BASS_ERROR_NOFX = 34;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_DECODE = 38;
constexpr int BASS_ERROR_DX = 39;
constexpr int BASS_ERROR_TIMEOUT = 40;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_SPEAKER = 42;
constexpr int BASS_ERROR_VERSION = 43;
constexpr int BASS_ERROR_CODEC = 44;
constexpr int BASS_ERROR_ENDED = 45;
constexpr int BASS_ERROR_BUSY = 46;
constexpr int BASS_ERROR_UNSTREAMABLE = 47;
constexpr int BASS_ERROR_PROTOCOL = 48;
constexpr int BASS_ERROR_DENIED = 49;
constexpr int BASS_ERROR_UNKNOWN = -1;

// ---- configuration options (BASS_SetConfig / BASS_GetConfig) ----
constexpr DWORD BASS_CONFIG_BUFFER = 0;          // playback buffer, ms
constexpr DWORD BASS_CONFIG_UPDATEPERIOD = 1;    // update period of playing channels, ms
constexpr DWORD BASS_CONFIG_GVOL_SAMPLE = 4;
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;
constexpr DWORD BASS_CONFIG_CURVE_VOL = 7;       // logarithmic volume curve
constexpr DWORD BASS_CONFIG_CURVE_PAN = 8;
constexpr DWORD BASS_CONFIG_FLOATDSP = 9;        // accepted; DSPs are always float here
constexpr DWORD BASS_CONFIG_NET_TIMEOUT = 11;    // connect time-out, ms
constexpr DWORD BASS_CONFIG_NET_BUFFER = 12;     // network buffer, ms
constexpr DWORD BASS_CONFIG_PAUSE_NOPLAY = 13;
constexpr DWORD BASS_CONFIG_NET_PREBUF = 15;     // percent of the buffer before decoding starts
constexpr DWORD BASS_CONFIG_NET_AGENT = 16;      // pointer option: user agent
constexpr DWORD BASS_CONFIG_NET_PROXY = 17;      // pointer option: "[user:pass@]host:port", null = none
constexpr DWORD BASS_CONFIG_NET_PASSIVE = 18;
constexpr DWORD BASS_CONFIG_REC_BUFFER = 19;
constexpr DWORD BASS_CONFIG_NET_PLAYLIST = 21;   // 0 never, 1 BASS_StreamCreateURL, 2 always
constexpr DWORD BASS_CONFIG_UPDATETHREADS = 24;
constexpr DWORD BASS_CONFIG_DEV_BUFFER = 27;
constexpr DWORD BASS_CONFIG_DEV_DEFAULT = 36;
constexpr DWORD BASS_CONFIG_NET_READTIMEOUT = 37; // ms without data before a network read gives up
constexpr DWORD BASS_CONFIG_MF_DISABLE = 40;
constexpr DWORD BASS_CONFIG_HANDLES = 41;        // read only: open handles
constexpr DWORD BASS_CONFIG_UNICODE = 42;
constexpr DWORD BASS_CONFIG_SRC = 43;            // resampling quality 0 (linear) .. 4
constexpr DWORD BASS_CONFIG_SRC_SAMPLE = 44;
constexpr DWORD BASS_CONFIG_ASYNCFILE_BUFFER = 45;
constexpr DWORD BASS_CONFIG_OGG_PRESCAN = 47;
constexpr DWORD BASS_CONFIG_MF_VIDEO = 48;
constexpr DWORD BASS_CONFIG_DEV_NONSTOP = 50;
constexpr DWORD BASS_CONFIG_VERIFY_NET = 52;
constexpr DWORD BASS_CONFIG_DEV_PERIOD = 53;
constexpr DWORD BASS_CONFIG_FLOAT = 54;
constexpr DWORD BASS_CONFIG_NET_SEEK = 56;
constexpr DWORD BASS_CONFIG_NET_PREBUF_WAIT = 60;
constexpr DWORD BASS_CONFIG_REC_WASAPI = 66;
constexpr DWORD BASS_CONFIG_NET_META = 71;
constexpr DWORD BASS_CONFIG_NORAMP = 74;
constexpr DWORD BASS_CONFIG_SPLIT_BUFFER = 0x10610; // splitter buffer, ms
constexpr DWORD BASS_CONFIG_MIXER_BUFFER = 0x10601;
constexpr DWORD BASS_CONFIG_MIXER_POSEX = 0x10602;
constexpr DWORD BASS_CONFIG_MIDI_DEFFONT = 0x10403;     // pointer option: the SF2 soundfont MIDI files play with
constexpr DWORD BASS_CONFIG_ENCODE_CAST_TIMEOUT = 0x10310; // ms a cast may not take data before it is given up
constexpr DWORD BASS_CONFIG_ENCODE_CAST_PROXY = 0x10311; // pointer option; kept for the encoders

// ---- BASS_Init flags ----
constexpr DWORD BASS_DEVICE_8BITS = 1;
constexpr DWORD BASS_DEVICE_MONO = 2;
constexpr DWORD BASS_DEVICE_16BITS = 8;
constexpr DWORD BASS_DEVICE_REINIT = 128;
constexpr DWORD BASS_DEVICE_LATENCY = 0x100;
constexpr DWORD BASS_DEVICE_SPEAKERS = 0x800;
constexpr DWORD BASS_DEVICE_NOSPEAKER = 0x1000;
constexpr DWORD BASS_DEVICE_DMIX = 0x2000;
constexpr DWORD BASS_DEVICE_FREQ = 0x4000;
constexpr DWORD BASS_DEVICE_STEREO = 0x8000;
constexpr DWORD BASS_DEVICE_HOG = 0x10000;
constexpr DWORD BASS_DEVICE_DSOUND = 0x40000;
constexpr DWORD BASS_DEVICE_SOFTWARE = 0x80000;

// ---- device information flags (BASS_DEVICEINFO, BASS_WASAPI_DEVICEINFO) ----
constexpr DWORD BASS_DEVICE_ENABLED = 1;
constexpr DWORD BASS_DEVICE_DEFAULT = 2;
constexpr DWORD BASS_DEVICE_INIT = 4;
constexpr DWORD BASS_DEVICE_LOOPBACK = 8;
constexpr DWORD BASS_DEVICE_INPUT = 0x10;
constexpr DWORD BASS_DEVICE_UNPLUGGED = 0x20;
constexpr DWORD BASS_DEVICE_DISABLED = 0x40;
constexpr DWORD BASS_DEVICE_DEFAULTCOM = 0x80;
constexpr DWORD BASS_DEVICE_TYPE_MASK = 0xff000000;

struct BASS_DEVICEINFO
{
    const char *name;   // UTF-8; valid while the library is loaded
    const char *driver; // PortAudio host API and device name
    DWORD flags;
};

struct BASS_INFO
{
    DWORD flags;
    DWORD hwsize;
    DWORD hwfree;
    DWORD freesam;
    DWORD free3d;
    DWORD minrate;
    DWORD maxrate;
    BOOL eax;
    DWORD minbuf;
    DWORD dsver;
    DWORD latency; // ms from a write into the device buffer until it is heard
    DWORD initflags;
    DWORD speakers;
    DWORD freq;
};

// ---- stream and sample flags ----
constexpr DWORD BASS_SAMPLE_8BITS = 1;
constexpr DWORD BASS_SAMPLE_MONO = 2;
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_3D = 8;
constexpr DWORD BASS_SAMPLE_SOFTWARE = 0x10;
constexpr DWORD BASS_SAMPLE_FLOAT = 0x100;
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;   // exact length and seek points at creation
constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;  // freed when it stops or ends
constexpr DWORD BASS_STREAM_RESTRATE = 0x80000;
constexpr DWORD BASS_STREAM_BLOCK = 0x100000;    // network: do not keep the whole download
constexpr DWORD BASS_STREAM_DECODE = 0x200000;   // decoding channel: only BASS_ChannelGetData pulls it
constexpr DWORD BASS_STREAM_STATUS = 0x800000;   // network: pass HTTP/ICY headers to the DOWNLOADPROC
constexpr DWORD BASS_ASYNCFILE = 0x40000000;
constexpr DWORD BASS_UNICODE = 0x80000000;

// speaker assignment flags are accepted and ignored: every channel plays on all speakers
// Speaker assignment: the Nth stereo pair of a multichannel device (in ALSA's channel order:
// front, rear, centre/LFE, side), or one speaker of it with LEFT or RIGHT.
constexpr DWORD BASS_SPEAKER_FRONT = 0x1000000;
constexpr DWORD BASS_SPEAKER_REAR = 0x2000000;
constexpr DWORD BASS_SPEAKER_CENLFE = 0x3000000;
constexpr DWORD BASS_SPEAKER_REAR2 = 0x4000000;
constexpr DWORD BASS_SPEAKER_PAIRS = 0xF000000;
constexpr DWORD BASS_SPEAKER_LEFT = 0x10000000;
constexpr DWORD BASS_SPEAKER_RIGHT = 0x20000000;

// ---- channel types (BASS_CHANNELINFO::ctype) ----
constexpr DWORD BASS_CTYPE_SAMPLE = 1;
constexpr DWORD BASS_CTYPE_RECORD = 2;
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_STREAM_VORBIS = 0x10002;
constexpr DWORD BASS_CTYPE_STREAM_OGG = 0x10002;
constexpr DWORD BASS_CTYPE_STREAM_MP1 = 0x10003;
constexpr DWORD BASS_CTYPE_STREAM_MP2 = 0x10004;
constexpr DWORD BASS_CTYPE_STREAM_MP3 = 0x10005;
constexpr DWORD BASS_CTYPE_STREAM_AIFF = 0x10006;
constexpr DWORD BASS_CTYPE_STREAM_DUMMY = 0x18000;
constexpr DWORD BASS_CTYPE_STREAM_DEVICE = 0x18001;
constexpr DWORD BASS_CTYPE_STREAM_WAV = 0x40000;
constexpr DWORD BASS_CTYPE_STREAM_WAV_PCM = 0x50001;
constexpr DWORD BASS_CTYPE_STREAM_WAV_FLOAT = 0x50003;
constexpr DWORD BASS_CTYPE_STREAM_WMA = 0x10300;
constexpr DWORD BASS_CTYPE_STREAM_MIXER = 0x10800;
constexpr DWORD BASS_CTYPE_STREAM_SPLIT = 0x10801;
constexpr DWORD BASS_CTYPE_STREAM_FLAC = 0x10900;
constexpr DWORD BASS_CTYPE_STREAM_FLAC_OGG = 0x10901;
constexpr DWORD BASS_CTYPE_STREAM_AAC = 0x10b00;
constexpr DWORD BASS_CTYPE_STREAM_MP4 = 0x10b01;
constexpr DWORD BASS_CTYPE_STREAM_ALAC = 0x10e00;
constexpr DWORD BASS_CTYPE_STREAM_OPUS = 0x11200;
constexpr DWORD BASS_CTYPE_STREAM_TEMPO = 0x1f200;

struct BASS_CHANNELINFO
{
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
    DWORD origres; // bits per sample of the source, 0 when unknown
    HPLUGIN plugin;
    HSAMPLE sample;
    const char *filename; // UTF-8 or UTF-16 as given at creation; null for other channels
};

// ---- stream procedures ----
// Fills buffer with up to length bytes; returns the count, with
// BASS_STREAMPROC_END or-ed in when the stream ends after them.
using STREAMPROC = DWORD(HSTREAM handle, void *buffer, DWORD length, void *user);
constexpr DWORD BASS_STREAMPROC_END = 0x80000000;
#define STREAMPROC_DUMMY (reinterpret_cast<STREAMPROC *>(0))
#define STREAMPROC_PUSH (reinterpret_cast<STREAMPROC *>(-1))
#define STREAMPROC_DEVICE (reinterpret_cast<STREAMPROC *>(-2))

// Receives downloaded bytes of a URL stream (headers first with BASS_STREAM_STATUS);
// buffer null marks the end of the download.
using DOWNLOADPROC = void(const void *buffer, DWORD length, void *user);

// ---- positions ----
constexpr DWORD BASS_POS_BYTE = 0;
constexpr DWORD BASS_POS_OGG = 3;
constexpr DWORD BASS_POS_END = 0x10;
constexpr DWORD BASS_POS_MIXER_RESET = 0x10000;
constexpr DWORD BASS_POS_FLUSH = 0x1000000;
constexpr DWORD BASS_POS_RESET = 0x2000000;
constexpr DWORD BASS_POS_RELATIVE = 0x4000000;
constexpr DWORD BASS_POS_INEXACT = 0x8000000;
constexpr DWORD BASS_POS_DECODE = 0x10000000;  // position decoded (not heard)
constexpr DWORD BASS_POS_DECODETO = 0x20000000;
constexpr DWORD BASS_POS_SCAN = 0x40000000;    // exact seek, scanning as needed

// ---- file positions (BASS_StreamGetFilePosition) ----
constexpr DWORD BASS_FILEPOS_CURRENT = 0;
constexpr DWORD BASS_FILEPOS_DECODE = 0;
constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;
constexpr DWORD BASS_FILEPOS_END = 2;
constexpr DWORD BASS_FILEPOS_START = 3;
constexpr DWORD BASS_FILEPOS_CONNECTED = 4;
constexpr DWORD BASS_FILEPOS_BUFFER = 5;
constexpr DWORD BASS_FILEPOS_SOCKET = 6;
constexpr DWORD BASS_FILEPOS_ASYNCBUF = 7;
constexpr DWORD BASS_FILEPOS_SIZE = 8;
constexpr DWORD BASS_FILEPOS_BUFFERING = 9;
constexpr DWORD BASS_FILEPOS_AVAILABLE = 10;

// ---- BASS_ChannelIsActive ----
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;
constexpr DWORD BASS_ACTIVE_PAUSED_DEVICE = 4;

// ---- attributes ----
constexpr DWORD BASS_ATTRIB_FREQ = 1;
constexpr DWORD BASS_ATTRIB_VOL = 2;   // linear factor; a slide to -1 stops (and frees) the channel
constexpr DWORD BASS_ATTRIB_PAN = 3;   // -1 (left) .. +1 (right)
constexpr DWORD BASS_ATTRIB_NOBUFFER = 5;
constexpr DWORD BASS_ATTRIB_CPU = 7;
constexpr DWORD BASS_ATTRIB_SRC = 8;
constexpr DWORD BASS_ATTRIB_NET_RESUME = 9;
constexpr DWORD BASS_ATTRIB_NORAMP = 11;
constexpr DWORD BASS_ATTRIB_BITRATE = 12;
constexpr DWORD BASS_ATTRIB_BUFFER = 13;
constexpr DWORD BASS_ATTRIB_PUSH_LIMIT = 17;
constexpr DWORD BASS_ATTRIB_TEMPO = 0x10000;       // percent change of speed, -95 .. +5000
constexpr DWORD BASS_ATTRIB_TEMPO_PITCH = 0x10001; // semitones
constexpr DWORD BASS_ATTRIB_TEMPO_FREQ = 0x10002;  // rate of the source
constexpr DWORD BASS_ATTRIB_MIXER_LATENCY = 0x15000;
constexpr DWORD BASS_ATTRIB_MIXER_VOL = 0x15002;

// ---- BASS_ChannelGetData flags ----
constexpr DWORD BASS_DATA_AVAILABLE = 0;
constexpr DWORD BASS_DATA_NOREMOVE = 0x10000000;
constexpr DWORD BASS_DATA_FIXED = 0x20000000;
constexpr DWORD BASS_DATA_FLOAT = 0x40000000;
constexpr DWORD BASS_DATA_FFT256 = 0x80000000;
constexpr DWORD BASS_DATA_FFT512 = 0x80000001;
constexpr DWORD BASS_DATA_FFT1024 = 0x80000002;
constexpr DWORD BASS_DATA_FFT2048 = 0x80000003;
constexpr DWORD BASS_DATA_FFT4096 = 0x80000004;
constexpr DWORD BASS_DATA_FFT8192 = 0x80000005;
constexpr DWORD BASS_DATA_FFT16384 = 0x80000006;
constexpr DWORD BASS_DATA_FFT32768 = 0x80000007;
constexpr DWORD BASS_DATA_FFT_INDIVIDUAL = 0x10;
constexpr DWORD BASS_DATA_FFT_NOWINDOW = 0x20;
constexpr DWORD BASS_DATA_FFT_REMOVEDC = 0x40;
constexpr DWORD BASS_DATA_FFT_COMPLEX = 0x80;

// ---- BASS_ChannelGetLevelEx flags ----
constexpr DWORD BASS_LEVEL_MONO = 1;
constexpr DWORD BASS_LEVEL_STEREO = 2;
constexpr DWORD BASS_LEVEL_RMS = 4;
constexpr DWORD BASS_LEVEL_VOLPAN = 8;
constexpr DWORD BASS_LEVEL_NOREMOVE = 16;

// ---- tags (BASS_ChannelGetTags) ----
constexpr DWORD BASS_TAG_ID3 = 0;
constexpr DWORD BASS_TAG_ID3V2 = 1;
constexpr DWORD BASS_TAG_OGG = 2;   // "name=value\0...\0\0" UTF-8
constexpr DWORD BASS_TAG_HTTP = 3;  // HTTP headers "line\0...\0\0"
constexpr DWORD BASS_TAG_ICY = 4;   // ICY headers "line\0...\0\0"
constexpr DWORD BASS_TAG_META = 5;  // last Shoutcast metadata "StreamTitle='...';"
constexpr DWORD BASS_TAG_APE = 6;
constexpr DWORD BASS_TAG_MP4 = 7;
constexpr DWORD BASS_TAG_WMA = 8;
constexpr DWORD BASS_TAG_WMA_META = 11;

// ---- syncs ----
constexpr DWORD BASS_SYNC_POS = 0;        // param: byte position
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_SYNC_META = 4;
constexpr DWORD BASS_SYNC_SLIDE = 5;
constexpr DWORD BASS_SYNC_STALL = 6;
constexpr DWORD BASS_SYNC_DOWNLOAD = 7;
constexpr DWORD BASS_SYNC_FREE = 8;
constexpr DWORD BASS_SYNC_SETPOS = 11;
constexpr DWORD BASS_SYNC_OGG_CHANGE = 12;
constexpr DWORD BASS_SYNC_DEV_FAIL = 14;
// This library's own: a decoding file stream reached its end and its length is not
// the one it gave before (an estimate, a file cut short). BASS_ChannelGetLength
// then gives the exact length.
constexpr DWORD BASS_SYNC_LENGTH = 0x7F0000;
constexpr DWORD BASS_SYNC_MIXER_ENVELOPE = 0x10200;
constexpr DWORD BASS_SYNC_MIXER_ENVELOPE_NODE = 0x10201;
constexpr DWORD BASS_SYNC_THREAD = 0x20000000;
constexpr DWORD BASS_SYNC_MIXTIME = 0x40000000; // called in the processing thread at the exact sample
constexpr DWORD BASS_SYNC_ONETIME = 0x80000000; // removed after it fired once

using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void *user);
// buffer holds float samples (length in bytes), processed in place
using DSPPROC = void(HDSP handle, DWORD channel, void *buffer, DWORD length, void *user);
// returns FALSE to stop recording
using RECORDPROC = BOOL(HRECORD handle, const void *buffer, DWORD length, void *user);

// ---- mixers (the mixer add-on's part) ----
constexpr DWORD BASS_MIXER_RESUME = 0x1000;
constexpr DWORD BASS_MIXER_POSEX = 0x2000;
constexpr DWORD BASS_MIXER_NOSPEAKER = 0x4000;
constexpr DWORD BASS_MIXER_QUEUE = 0x8000;
constexpr DWORD BASS_MIXER_END = 0x10000;     // the mixer ends when all its sources have ended
constexpr DWORD BASS_MIXER_NONSTOP = 0x20000; // silence while there are no active sources
constexpr DWORD BASS_MIXER_CHAN_ABSOLUTE = 0x1000;
constexpr DWORD BASS_MIXER_CHAN_BUFFER = 0x2000;
constexpr DWORD BASS_MIXER_CHAN_LIMIT = 0x4000;   // the mixer advances no further than this source has data
constexpr DWORD BASS_MIXER_CHAN_MATRIX = 0x10000;
constexpr DWORD BASS_MIXER_CHAN_PAUSE = 0x20000;
constexpr DWORD BASS_MIXER_CHAN_DOWNMIX = 0x400000;
constexpr DWORD BASS_MIXER_CHAN_NORAMPIN = 0x800000;
constexpr DWORD BASS_MIXER_MATRIX = BASS_MIXER_CHAN_MATRIX;
constexpr DWORD BASS_MIXER_DOWNMIX = BASS_MIXER_CHAN_DOWNMIX;
constexpr DWORD BASS_MIXER_NORAMPIN = BASS_MIXER_CHAN_NORAMPIN;
constexpr DWORD BASS_MIXER_BUFFER = BASS_MIXER_CHAN_BUFFER;
constexpr DWORD BASS_MIXER_LIMIT = BASS_MIXER_CHAN_LIMIT;
constexpr DWORD BASS_MIXER_PAUSE = BASS_MIXER_CHAN_PAUSE;

constexpr DWORD BASS_MIXER_ENV_FREQ = 1;
constexpr DWORD BASS_MIXER_ENV_VOL = 2;
constexpr DWORD BASS_MIXER_ENV_PAN = 3;
constexpr DWORD BASS_MIXER_ENV_LOOP = 0x10000;
constexpr DWORD BASS_MIXER_ENV_REMOVE = 0x20000;

struct BASS_MIXER_NODE
{
    QWORD pos;   // bytes of the mixer, counted from the source's start in the mixer
    float value;
};

constexpr DWORD BASS_SPLIT_SLAVE = 0x1000; // reads only what other readers of the source pulled
constexpr DWORD BASS_SPLIT_POS = 0x2000;

// ---- effects (the effects add-on's part) ----
constexpr DWORD BASS_FX_FREESOURCE = 0x10000; // a tempo stream frees its source with it
constexpr DWORD BASS_FX_BFX_VOLUME = 0x10003;
constexpr DWORD BASS_FX_BFX_PEAKEQ = 0x10004;
constexpr DWORD BASS_FX_BFX_COMPRESSOR2 = 0x10011;
constexpr DWORD BASS_FX_BFX_BQF = 0x10013;

constexpr int BASS_BFX_CHANALL = -1;
constexpr int BASS_BFX_CHANNONE = 0;
constexpr int BASS_BFX_CHAN1 = 1;
constexpr int BASS_BFX_CHAN2 = 2;

constexpr int BASS_BFX_BQF_LOWPASS = 0;
constexpr int BASS_BFX_BQF_HIGHPASS = 1;
constexpr int BASS_BFX_BQF_BANDPASS = 2;
constexpr int BASS_BFX_BQF_BANDPASS_Q = 3;
constexpr int BASS_BFX_BQF_NOTCH = 4;
constexpr int BASS_BFX_BQF_ALLPASS = 5;
constexpr int BASS_BFX_BQF_PEAKINGEQ = 6;
constexpr int BASS_BFX_BQF_LOWSHELF = 7;
constexpr int BASS_BFX_BQF_HIGHSHELF = 8;

// lChannel: BASS_BFX_CHANALL, or a bit mask of channels (BASS_BFX_CHAN1 = first)
struct BASS_BFX_VOLUME
{
    int lChannel;  // 0 = the global volume of the effect, else the channels it scales
    float fVolume; // linear factor
};

struct BASS_BFX_PEAKEQ
{
    int lBand;        // band number, 0 upwards; a new number adds a band
    float fBandwidth; // octaves (used when fQ is 0)
    float fQ;         // 0 = use fBandwidth
    float fCenter;    // Hz
    float fGain;      // dB, -15 .. +15
    int lChannel;
};

struct BASS_BFX_COMPRESSOR2
{
    float fGain;      // output gain, dB
    float fThreshold; // dB
    float fRatio;     // 1 .. n
    float fAttack;    // ms
    float fRelease;   // ms
    int lChannel;
};

struct BASS_BFX_BQF
{
    int lFilter;      // BASS_BFX_BQF_*
    float fCenter;    // cut-off or centre, Hz
    float fGain;      // dB (peaking and shelving filters)
    float fBandwidth; // octaves (used when fQ is 0)
    float fQ;
    float fS;         // shelf slope
    int lChannel;
};

// ---- WASAPI stand-in (ALSA hardware devices) ----
constexpr DWORD BASS_WASAPI_EXCLUSIVE = 1;
constexpr DWORD BASS_WASAPI_AUTOFORMAT = 2;
constexpr DWORD BASS_WASAPI_BUFFER = 4;
constexpr DWORD BASS_WASAPI_EVENT = 0x10;
constexpr DWORD BASS_WASAPI_SAMPLES = 0x20;
constexpr DWORD BASS_WASAPI_FORMAT_FLOAT = 0;
constexpr DWORD BASS_WASAPI_FORMAT_16BIT = 2;
constexpr DWORD BASS_WASAPI_NOTIFY_ENABLED = 0;
constexpr DWORD BASS_WASAPI_NOTIFY_DISABLED = 1;
constexpr DWORD BASS_WASAPI_NOTIFY_DEFOUTPUT = 2;
constexpr DWORD BASS_WASAPI_NOTIFY_DEFINPUT = 3;
constexpr DWORD BASS_WASAPI_NOTIFY_FAIL = 0x100;
constexpr DWORD BASS_WASAPI_TYPE_SPEAKERS = 1;
constexpr DWORD BASS_WASAPI_TYPE_MICROPHONE = 4;

struct BASS_WASAPI_DEVICEINFO
{
    const char *name;
    const char *id;
    DWORD type;
    DWORD flags; // BASS_DEVICE_ENABLED/DEFAULT/INIT/LOOPBACK/INPUT/UNPLUGGED/DISABLED
    float minperiod;
    float defperiod;
    DWORD mixfreq;
    DWORD mixchans;
};

struct BASS_WASAPI_INFO
{
    DWORD initflags;
    DWORD freq;
    DWORD chans;
    DWORD format;
    DWORD buflen; // bytes
    float volmax;
    float volmin;
    float volstep;
};

// Output: fill buffer (float) with up to length bytes, return the count.
// Input: buffer holds captured float samples; return non-zero to go on.
using WASAPIPROC = DWORD(void *buffer, DWORD length, void *user);
using WASAPINOTIFYPROC = void(DWORD notify, DWORD device, void *user);

// ---- ASIO stand-in (JACK) ----
constexpr DWORD BASS_ASIO_FORMAT_16BIT = 16;
constexpr DWORD BASS_ASIO_FORMAT_24BIT = 17;
constexpr DWORD BASS_ASIO_FORMAT_32BIT = 18;
constexpr DWORD BASS_ASIO_FORMAT_FLOAT = 19;
constexpr DWORD BASS_ASIO_RESET_ENABLE = 1;
constexpr DWORD BASS_ASIO_RESET_JOIN = 2;
constexpr DWORD BASS_ASIO_RESET_PAUSE = 4;
constexpr DWORD BASS_ASIO_RESET_FORMAT = 8;
constexpr DWORD BASS_ASIO_RESET_RATE = 16;
constexpr DWORD BASS_ASIO_NOTIFY_RATE = 1;
constexpr DWORD BASS_ASIO_NOTIFY_RESET = 2;

struct BASS_ASIO_DEVICEINFO
{
    const char *name;
    const char *driver;
};

struct BASS_ASIO_INFO
{
    char name[32];
    DWORD version;
    DWORD inputs;
    DWORD outputs;
    DWORD bufmin;
    DWORD bufmax;
    DWORD bufpref;
    int bufgran;
    DWORD initflags;
};

struct BASS_ASIO_CHANNELINFO
{
    DWORD group;
    DWORD format;
    char name[32];
};

using ASIOPROC = DWORD(BOOL input, DWORD channel, void *buffer, DWORD length, void *user);
using ASIONOTIFYPROC = void(DWORD notify, void *user);

// ======================================================================
// Functions
// ======================================================================

// ---- library, devices, configuration ----
DWORD BASS_GetVersion();
int BASS_ErrorGetCode();
// device 0 is the no-sound device (a software clock); win is the caller's
// window id (unused), clsid unused.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, uint64_t win = 0, const void *clsid = nullptr);
BOOL BASS_Free();
BOOL BASS_SetDevice(DWORD device);
DWORD BASS_GetDevice();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO *info);
BOOL BASS_GetInfo(BASS_INFO *info);
BOOL BASS_Start();
BOOL BASS_Stop();
BOOL BASS_Pause();
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);
BOOL BASS_SetConfigPtr(DWORD option, const void *value);
const void *BASS_GetConfigPtr(DWORD option);
// Format plug-ins are Windows libraries; FFmpeg decodes every format here.
// Always fails with BASS_ERROR_NOTAVAIL.
HPLUGIN BASS_PluginLoad(const void *file, DWORD flags);
BOOL BASS_PluginFree(HPLUGIN handle);

// ---- streams ----
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC *proc, void *user);
// mem must be FALSE (files only). offset/length select a part of the file (0 = all).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length, DWORD flags);
// http:// and https:// (Icecast/Shoutcast included) only.
HSTREAM BASS_StreamCreateURL(const void *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc, void *user);
BOOL BASS_StreamFree(HSTREAM handle);
// Queues length bytes (BASS_STREAMPROC_END or-ed marks the end); buffer null
// with length 0 only asks. Returns the bytes queued, or -1.
DWORD BASS_StreamPutData(HSTREAM handle, const void *buffer, DWORD length);
QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);

// ---- channels ----
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
DWORD BASS_ChannelGetDevice(DWORD handle);
BOOL BASS_ChannelSetDevice(DWORD handle, DWORD device);
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO *info);
const char *BASS_ChannelGetTags(DWORD handle, DWORD tags);
// Returns bytes read, or -1 (0xFFFFFFFF) with the error set (BASS_ERROR_ENDED at the end).
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length);
DWORD BASS_ChannelGetLevel(DWORD handle);
BOOL BASS_ChannelGetLevelEx(DWORD handle, float *levels, float length, DWORD flags);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float *value);
BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
// Waits (at most 10 s) until the syncs queued so far have been delivered (with the manual
// clock: delivers them on the calling thread). A reader of a decoding channel that must not
// run ahead of what its syncs set off (an offline rendering) calls it after each read.
BOOL BASS_ChannelWaitSyncs();
// Higher priority runs first; the same priority runs in the order set.
HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC *proc, void *user, int priority);
BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp);
HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
BOOL BASS_FXSetParameters(HFX handle, const void *params);
BOOL BASS_FXGetParameters(HFX handle, void *params);
BOOL BASS_FXReset(DWORD handle);

// ---- mixers ----
DWORD BASS_Mixer_GetVersion();
HSTREAM BASS_Mixer_StreamCreate(DWORD freq, DWORD chans, DWORD flags);
BOOL BASS_Mixer_StreamAddChannel(HSTREAM handle, DWORD channel, DWORD flags);
// start: mixer bytes to wait before the source begins; length: mixer bytes it plays (0 = all)
BOOL BASS_Mixer_StreamAddChannelEx(HSTREAM handle, DWORD channel, DWORD flags, QWORD start, QWORD length);
// Fills channels with up to count source handles; returns how many there are.
DWORD BASS_Mixer_StreamGetChannels(HSTREAM handle, DWORD *channels, DWORD count);
HSTREAM BASS_Mixer_ChannelGetMixer(DWORD handle);
DWORD BASS_Mixer_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);
BOOL BASS_Mixer_ChannelRemove(DWORD handle);
QWORD BASS_Mixer_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_Mixer_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
// matrix: float[mixer channels][source channels], row-major; null resets to the default
BOOL BASS_Mixer_ChannelSetMatrix(DWORD handle, const void *matrix);
BOOL BASS_Mixer_ChannelGetMatrix(DWORD handle, void *matrix);
// Node positions are mixer bytes counted from the source's start in the mixer
// (a looping envelope repeats from there), also when set while it plays;
// nodes null or count 0 removes the envelope
BOOL BASS_Mixer_ChannelSetEnvelope(DWORD handle, DWORD type, const BASS_MIXER_NODE *nodes, DWORD count);
QWORD BASS_Mixer_ChannelGetEnvelopePos(DWORD handle, DWORD type, float *value);

// ---- splitters ----
// chanmap is accepted when null (all channels) or the identity.
HSTREAM BASS_Split_StreamCreate(DWORD channel, DWORD flags, const int *chanmap);
// channel: a splitter (resets it) or a source (resets all its splitters)
BOOL BASS_Split_StreamReset(DWORD handle);
DWORD BASS_Split_StreamGetSource(HSTREAM handle);
DWORD BASS_Split_StreamGetAvailable(DWORD handle);

// ---- tempo ----
DWORD BASS_FX_GetVersion();
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags);
DWORD BASS_FX_TempoGetSource(HSTREAM chan);

// ---- recording ----
BOOL BASS_RecordInit(int device);
BOOL BASS_RecordFree();
BOOL BASS_RecordSetDevice(DWORD device);
DWORD BASS_RecordGetDevice();
BOOL BASS_RecordGetDeviceInfo(DWORD device, BASS_DEVICEINFO *info);
// 32-bit float or 16-bit samples as flags say; proc null: read with BASS_ChannelGetData
HRECORD BASS_RecordStart(DWORD freq, DWORD chans, DWORD flags, RECORDPROC *proc, void *user);

// ---- WASAPI stand-in ----
BOOL BASS_WASAPI_Init(int device, DWORD freq, DWORD chans, DWORD flags, float buffer, float period,
                      WASAPIPROC *proc, void *user);
BOOL BASS_WASAPI_Free();
BOOL BASS_WASAPI_SetDevice(DWORD device);
DWORD BASS_WASAPI_GetDevice();
BOOL BASS_WASAPI_GetDeviceInfo(DWORD device, BASS_WASAPI_DEVICEINFO *info);
BOOL BASS_WASAPI_GetInfo(BASS_WASAPI_INFO *info);
BOOL BASS_WASAPI_Start();
BOOL BASS_WASAPI_Stop(BOOL reset);
BOOL BASS_WASAPI_IsStarted();
BOOL BASS_WASAPI_SetNotify(WASAPINOTIFYPROC *proc, void *user);

// ---- ASIO stand-in ----
int BASS_ASIO_ErrorGetCode();
BOOL BASS_ASIO_Init(int device, DWORD flags);
BOOL BASS_ASIO_Free();
BOOL BASS_ASIO_SetDevice(DWORD device);
DWORD BASS_ASIO_GetDevice();
BOOL BASS_ASIO_GetDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info);
BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info);
BOOL BASS_ASIO_SetRate(double rate);
double BASS_ASIO_GetRate();
BOOL BASS_ASIO_Start(DWORD buflen, DWORD threads);
BOOL BASS_ASIO_Stop();
BOOL BASS_ASIO_IsStarted();
// The driver's control panel: for JACK clients, the JACK server's control program
// (qjackctl), started on its own; BASS_ERROR_NOTAVAIL when it is not installed.
BOOL BASS_ASIO_ControlPanel();
BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC *proc, void *user);
BOOL BASS_ASIO_ChannelGetInfo(BOOL input, DWORD channel, BASS_ASIO_CHANNELINFO *info);
BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc, void *user);
BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2);
BOOL BASS_ASIO_ChannelReset(BOOL input, int channel, DWORD flags);
BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format);
BOOL BASS_ASIO_ChannelSetRate(BOOL input, DWORD channel, double rate);

// Encoders, casting and the stream server (BASS_Encode_*) live in a header of
// their own: audiolib_encode.h.
