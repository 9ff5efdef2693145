// The suite's tag library as a shared module: five C entry points that programs bind by
// name. A crash in here can be kept out of a program by reading tags through the helper.
#include "platform/taglib/tl_tags.h"

#define VC_EXPORT extern "C" __attribute__((visibility("default")))

VC_EXPORT int32_t ReadTag(const char16_t *fn, TTaggerData *data)
{
    return vc::taglib::ReadTag(fn, data);
}

VC_EXPORT int32_t WriteTag(const char16_t *fn, TTaggerData *data)
{
    return vc::taglib::WriteTag(fn, data);
}

VC_EXPORT int32_t WriteArtwork(const char16_t *fn, BSTR picture_data)
{
    return vc::taglib::WriteArtwork(fn, picture_data);
}

VC_EXPORT int32_t ReadAudioProperties(const char16_t *fn, int32_t *length, int32_t *bitrate,
                                      int32_t *samplerate, int32_t *channels)
{
    return vc::taglib::ReadAudioProperties(fn, length, bitrate, samplerate, channels);
}

VC_EXPORT void TagLib_SetTagCodePage(uint32_t new_cp)
{
    vc::taglib::SetTagCodePage(new_cp);
}
