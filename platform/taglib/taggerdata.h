#pragma once
// The call contract of the suite's tag library (the shared module "libvellacast_taglib.so"):
// the record exchanged with it and the types of its five C entry points. All text is
// UTF-16. Results: 0 for success, anything else is a failure.
#include "platform/taglib/tl_bstr.h"

#include <cstddef>
#include <cstdint>

// One file's tags. Every field after the first points at a slot of the caller's; a null
// pointer means "not asked for" (read) or "leave as it is in the file" (write). On read the
// library puts newly allocated BSTRs into the slots and the caller frees them. Several
// artists are joined by U+0007.
struct TTaggerData
{
    int32_t need_picture; // LongBool: -1 true, 0 false
    BSTR *picture_data;   // the picture's bytes as a BSTR of that byte length
    BSTR *artist;
    BSTR *album;
    BSTR *title;
    BSTR *genre;
    BSTR *comment;
    uintptr_t *year;        // 0: none
    uintptr_t *tracknumber; // 0: none
    BSTR *replaygain_t;
    BSTR *replaygain_a;
    BSTR *publisher;
    BSTR *albumartist;
    BSTR *lyrics;
    BSTR *composer;
    BSTR *copyright;
    BSTR *bpm;
};

static_assert(sizeof(void *) != 8 || sizeof(TTaggerData) == 136, "record layout");
static_assert(sizeof(void *) != 4 || sizeof(TTaggerData) == 68, "record layout");
static_assert(offsetof(TTaggerData, picture_data) == sizeof(void *), "record layout");
static_assert(offsetof(TTaggerData, bpm) == 16 * sizeof(void *), "record layout");

extern "C" {
using TReadTag = int32_t (*)(const char16_t *fn, TTaggerData *data);
using TWriteTag = int32_t (*)(const char16_t *fn, TTaggerData *data);
using TWriteArtwork = int32_t (*)(const char16_t *fn, BSTR picture_data);
// length in milliseconds, bitrate in kbit/s, sample rate in Hz, channels as a count.
using TReadProperties = int32_t (*)(const char16_t *fn, int32_t *length, int32_t *bitrate,
                                    int32_t *samplerate, int32_t *channels);
// The 8-bit code page of tags that are not Unicode (0: the system's, Windows-1252 here).
using TTagLibSetCodePage = void (*)(uint32_t new_cp);
}

// The library's failure codes.
constexpr int32_t TL_OK = 0;
constexpr int32_t TL_E_OPEN = 1;        // the file cannot be opened or is not a valid file of its type
constexpr int32_t TL_E_UNSUPPORTED = 2; // a type the library has no tags for
constexpr int32_t TL_E_SAVE = 3;        // the changed tags could not be saved
constexpr int32_t TL_E_ARG = 4;         // a null file name or record
constexpr int32_t TL_E_INTERNAL = 5;    // an unexpected failure inside the library
constexpr int32_t TL_E_INCOMPLETE = 6;  // the file's tags cannot be read in full: nothing was written
constexpr int32_t TL_E_VERIFY = 7;      // the written copy lost the new values or changed the audio: the file was kept
