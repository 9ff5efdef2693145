#pragma once
// The plug-in host entry points of the DSP chains, answered by LV2 plug-ins through lilv.
// A plug-in is named by its LV2 URI ("http://lv2plug.in/plugins/eg-amp"). Every call runs
// on the main thread; only the processing runs on the channel's audio thread.
//
// Parameters are the plug-in's input control ports in port order, each as a value 0..1
// spread over the port's range (logarithmic ports on a log scale, toggles and integer
// ports rounded to their steps).
#include "platform/audiolib/audiolib.h"

struct BASS_VST_INFO
{
    DWORD channelHandle;
    DWORD uniqueID;
    char effectName[80];
    DWORD effectVersion;
    DWORD effectVstVersion;
    DWORD hostVstVersion;
    char productName[80];
    char vendorName[80];
    DWORD chansIn;
    DWORD chansOut;
    DWORD initialDelay; // the plug-in's latency in samples
    DWORD hasEditor;    // 1 when it has input controls: the generic editor shows them
    DWORD editorWidth;
    DWORD editorHeight;
    void *aeffect;
    DWORD isInstrument;
    DWORD dspHandle;
};

struct BASS_VST_PARAM_INFO
{
    char name[16];
    char unit[16];
    char display[16];
    float defaultValue; // 0..1
    char rfu[256];
};

// Instantiates the plug-in at the channel's rate and channel count and runs it in the
// channel's DSP chain. 0 for a channel that does not exist; a plug-in that is not
// installed, cannot run on this channel or fails to start throws std::runtime_error with
// the reason. flags: BASS_UNICODE when AFile is UTF-16, else UTF-8.
DWORD BASS_VST_ChannelSetDSP(DWORD AChan, const void *AFile, DWORD AFlags, int APriority);
// Takes the plug-in off the channel and frees it (also when the channel is gone).
BOOL BASS_VST_ChannelRemoveDSP(DWORD AChan, DWORD AVstHandle);
// Builds the generic editor of the plug-in's controls into AParentWindow (a QWidget) through
// the editor hook (vc::lv2::SetEditorHook); nullptr has nothing to close.
BOOL BASS_VST_EmbedEditor(DWORD AVstHandle, void *AParentWindow);
BOOL BASS_VST_GetInfo(DWORD AVstHandle, BASS_VST_INFO *AInfo);
float BASS_VST_GetParam(DWORD AVstHandle, int AParamIndex);
BOOL BASS_VST_SetParam(DWORD AVstHandle, int AParamIndex, float AValue);
int BASS_VST_GetParamCount(DWORD AVstHandle);
BOOL BASS_VST_GetParamInfo(DWORD AVstHandle, int AParamIndex, BASS_VST_PARAM_INFO *AInfo);
