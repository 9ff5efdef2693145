#pragma once
// Encoders and casting: a channel's samples fed to a command-line encoder, a
// procedure of the caller or libFLAC, and the encoded stream sent to an
// Icecast or Shoutcast server or served to listeners by our own server.
//
// - An encoder sees every block a channel produces after the channel's DSPs
//   (it is the channel's last DSP). Several encoders may sit on one channel.
// - Command lines are split into program and arguments (vc::SplitCommandLine)
//   and started without a shell. A program whose output file is "-" writes
//   the encoded stream to its standard output, which the library reads for
//   casting or serving; otherwise the program writes its own file.
// - Each encoder has one writer thread. On a device's update thread a full
//   queue drops the block (and counts it); any other reader waits for room,
//   so rendering a decoding channel loses nothing.
// - An encoder program that dies or a server that drops the connection is
//   reported once through the notification procedure; a notification
//   procedure may stop its own encoder.
#include "platform/audiolib/audiolib.h"

using HENCODE = DWORD;

// ---- BASS_Encode_Start / StartUser / FLAC flags ----
constexpr DWORD BASS_ENCODE_NOHEAD = 1;       // no WAV header before the samples
constexpr DWORD BASS_ENCODE_FP_8BIT = 2;
constexpr DWORD BASS_ENCODE_FP_16BIT = 4;
constexpr DWORD BASS_ENCODE_FP_24BIT = 6;
constexpr DWORD BASS_ENCODE_FP_32BIT = 8;     // 32-bit integer
constexpr DWORD BASS_ENCODE_FP_AUTO = 14;
constexpr DWORD BASS_ENCODE_BIGEND = 16;     // big-endian samples (with NOHEAD only)
constexpr DWORD BASS_ENCODE_PAUSE = 32;       // start paused
constexpr DWORD BASS_ENCODE_PCM = 64;
constexpr DWORD BASS_ENCODE_RF64 = 128;
constexpr DWORD BASS_ENCODE_MONO = 0x100;     // mixed down to mono
constexpr DWORD BASS_ENCODE_QUEUE = 0x200;
constexpr DWORD BASS_ENCODE_CAST_NOLIMIT = 0x1000; // a cast is fed as fast as data comes (else at real time)
constexpr DWORD BASS_ENCODE_LIMIT = 0x2000;   // a reader other than a device's update thread waits for real time
constexpr DWORD BASS_ENCODE_AUTOFREE = 0x40000; // stopped when its channel is freed

// ---- notifications (BASS_Encode_SetNotify) ----
constexpr DWORD BASS_ENCODE_NOTIFY_ENCODER = 1;        // the encoder program ended
constexpr DWORD BASS_ENCODE_NOTIFY_CAST = 2;           // the server connection ended
constexpr DWORD BASS_ENCODE_NOTIFY_SERVER = 3;
constexpr DWORD BASS_ENCODE_NOTIFY_CAST_TIMEOUT = 0x10000;
constexpr DWORD BASS_ENCODE_NOTIFY_QUEUE_FULL = 0x10001;
constexpr DWORD BASS_ENCODE_NOTIFY_FREE = 0x10002;     // the encoder was freed

// ---- casting ----
constexpr DWORD BASS_ENCODE_CAST_PUBLIC = 1;
constexpr DWORD BASS_ENCODE_CAST_PUT = 2;
constexpr DWORD BASS_ENCODE_CAST_SSL = 4;
constexpr DWORD BASS_ENCODE_STATS_SHOUT = 0;   // Shoutcast admin statistics
constexpr DWORD BASS_ENCODE_STATS_ICE = 1;     // Icecast mount statistics
constexpr DWORD BASS_ENCODE_STATS_ICESERV = 2; // Icecast server statistics
constexpr DWORD BASS_ENCODE_META_TYPE_PICTURE_BASE = 0x100;

// ---- the stream server ----
constexpr DWORD BASS_ENCODE_SERVER_NOHTTP = 1;
constexpr DWORD BASS_ENCODE_SERVER_META = 2;   // stream titles to listeners that ask
constexpr DWORD BASS_ENCODE_SERVER_SSL = 4;
constexpr DWORD BASS_CONFIG_ENCODE_SERVER_CERT = 0x10320; // pointer option (or with BASS_UNICODE)
constexpr DWORD BASS_CONFIG_ENCODE_SERVER_KEY = 0x10321;

// ---- error codes of the encoders ----
constexpr int BASS_ERROR_CAST_DENIED = 2100;   // password or mount refused
constexpr int BASS_ERROR_SERVER_CERT = 2101;   // missing or invalid certificate

using ENCODEPROC = void(HENCODE handle, DWORD channel, const void *buffer, DWORD length, void *user);
using ENCODEPROCEX = void(HENCODE handle, DWORD channel, const void *buffer, DWORD length, QWORD offset,
                          void *user);
using ENCODENOTIFYPROC = void(HENCODE handle, DWORD status, void *user);
// A listener connects (connect TRUE; return FALSE to refuse) or leaves. client is
// "address:port"; headers the request's header lines, each ended by a NUL.
using ENCODECLIENTPROC = BOOL(HENCODE handle, BOOL connect, const char *client, char *headers, void *user);

DWORD BASS_Encode_GetVersion();
// cmdline: UTF-8, or UTF-16 with BASS_UNICODE. proc (optional) gets what the
// program writes to its standard output.
HENCODE BASS_Encode_Start(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *proc, void *user);
// The caller's procedure takes the PCM (or nothing: no procedure and no file).
HENCODE BASS_Encode_StartUser(DWORD handle, const void *filename, DWORD flags, ENCODEPROCEX *proc, void *user);
// FLAC through libFLAC; options are flac's option words (--ogg, -0..-8,
// --no-padding, --no-seektable, --limit-min-bitrate, --blocksize=N).
HENCODE BASS_Encode_FLAC_Start(DWORD handle, const void *options, DWORD flags, ENCODEPROCEX *proc, void *user);
HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const void *options, DWORD flags, const void *filename);
BOOL BASS_Encode_SetPaused(DWORD handle, BOOL paused);
DWORD BASS_Encode_IsActive(DWORD handle);
// handle: an encoder, or a channel (all its encoders).
BOOL BASS_Encode_Stop(DWORD handle);
// queue TRUE: after the data already queued has gone to the encoder.
BOOL BASS_Encode_StopEx(DWORD handle, BOOL queue);
BOOL BASS_Encode_SetNotify(DWORD handle, ENCODENOTIFYPROC *proc, void *user);
// Bytes the encoder dropped because its queue was full (a device thread never waits).
QWORD BASS_Encode_GetDropped(HENCODE handle);

// server: Shoutcast 1 "host:port", Icecast "host:port/mount", Shoutcast 2
// "host:port,sid"; pass "[user:]password". headers: extra "name:value\r\n" lines.
BOOL BASS_Encode_CastInit(HENCODE handle, const char *server, const char *pass, const char *content,
                          const char *name, const char *url, const char *genre, const char *desc,
                          const char *headers, DWORD bitrate, DWORD flags);
// title: the caller's bytes; url may be null. Icecast is told UTF-8 when the bytes
// are valid UTF-8, else windows-1252; Shoutcast 2 gets them as UTF-8 XML metadata.
BOOL BASS_Encode_CastSetTitle(HENCODE handle, const char *title, const char *url);
// Shoutcast 2 only: a metadata package of type 0x3000-0x5FFF (pictures: 0x4000 station
// logo, 0x4100 album art, plus 0 JPEG, 1 PNG, 2 BMP, 3 GIF).
BOOL BASS_Encode_CastSendMeta(HENCODE handle, DWORD type, const void *data, DWORD length);
// What the server said when it refused this thread's last BASS_Encode_CastInit or
// BASS_Encode_CastSetTitle, in its own words ("403 Mountpoint in use", "401 You need to
// authenticate"); empty when it refused nothing or said nothing. A title update the
// server answers without taking it fails with BASS_ERROR_NOTAVAIL.
const char *BASS_Encode_CastGetAnswer();
// The server's statistics text (XML); pass null: the source credentials.
const char *BASS_Encode_CastGetStats(HENCODE handle, DWORD type, const char *pass);

// port: "8000", "0" (any) or "address:port". Returns the port, 0 on failure.
DWORD BASS_Encode_ServerInit(HENCODE handle, const char *port, DWORD buffer, DWORD burst, DWORD flags,
                             ENCODECLIENTPROC *proc, void *user);
