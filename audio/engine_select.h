#pragma once
// Which engine class plays an entry.
#include "audio/engine_base.h"

#include <QString>

// The class for the special entry kinds that have engines of their own (the player's
// OnGetStreamType handler). Sets AType and answers true for such an entry; otherwise
// leaves AType alone and answers false.
bool SelectPlaybackEngine(const QString &AFN, TPlaybackEngineClass &AType);
// The class for "container=" entries. The container engine runs a whole inner playback,
// which lives above this layer, so that layer hands its class in here; until it does
// (or with null) container entries keep the caller's class.
void RegisterContainerEngineClass(TPlaybackEngineClass AClass);
bool HasContainerEngineClass();
// AFN with its extension replaced by ".cue".
QString GetCueSheetFileName(const QString &AFN);
bool HasCueSheet(const QString &AFN);
