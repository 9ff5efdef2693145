#pragma once
// Thread services of the platform: thread names for debuggers and kernel thread ids.
#include <QString>
#include <cstdint>

// Names the calling thread (shown by gdb, top -H, /proc/<pid>/task/<tid>/comm). Linux
// keeps at most 15 bytes of it; a longer name is cut on a character boundary.
void SetThreadName(const QString &AName);

// The calling thread's name as the system keeps it.
QString GetThreadName();

// Kernel id of the calling thread.
uint32_t GetCurrentThreadId();
