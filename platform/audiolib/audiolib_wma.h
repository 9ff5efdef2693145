#pragma once
// WMA encoding for pull streams: PCM written by the caller is encoded to WMA (FFmpeg's
// wmav2) in an ASF stream and served on a port by the library's stream server, to at
// most the given number of listeners. Plain HTTP listeners get the ASF stream, players
// that speak MMS over HTTP its "$H"/"$D" chunks; a listener that comes late gets the
// ASF header first. Publishing to a Windows Media server is not available here.
#include "platform/audiolib/audiolib.h"

using HWMENCODE = DWORD;

constexpr DWORD BASS_WMA_ENCODE_TAGS = 0x10000;   // tags mid-stream (accepted)
constexpr DWORD BASS_WMA_ENCODE_SCRIPT = 0x20000; // a script stream for tags (accepted)

// Tag forms of BASS_WMA_EncodeSetTag: the tag name and its text in that form.
constexpr DWORD BASS_WMA_TAG_ANSI = 0;
constexpr DWORD BASS_WMA_TAG_UNICODE = 1;
constexpr DWORD BASS_WMA_TAG_UTF8 = 2;

// Listeners at most on one port.
constexpr DWORD BASS_WMA_MAX_CLIENTS = 50;

// The bitrates (bit/s, ending with 0) the encoder takes for the format; null when there
// is no WMA encoder or the format is not encodable (error set).
const DWORD *BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD flags);
// Samples written later are 16-bit, or float with BASS_SAMPLE_FLOAT. bitrate in bit/s;
// clients 1 to BASS_WMA_MAX_CLIENTS. Listens on every address of the port.
HWMENCODE BASS_WMA_EncodeOpenNetwork(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate, DWORD port,
                                     DWORD clients);
// Fails with BASS_ERROR_NOTAVAIL: only Windows servers take a published stream.
HWMENCODE BASS_WMA_EncodeOpenPublish(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate, const void *url,
                                     const void *user, const void *pass);
// "Title" (or "CAPTION"), "Author", "Copyright", "Description" go into the stream's
// header. Once samples have gone out, a tag reaches the listeners that connect from then
// on (in the header they get); those already listening keep the header they had.
BOOL BASS_WMA_EncodeSetTag(HWMENCODE handle, const void *tag, const void *text, DWORD form);
BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void *buffer, DWORD length);
// Listeners being served; -1 for an unknown handle.
DWORD BASS_WMA_EncodeGetClients(HWMENCODE handle);
BOOL BASS_WMA_EncodeClose(HWMENCODE handle);
