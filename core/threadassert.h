#pragma once
// VC_ASSERT_MAIN_THREAD(): a main-thread-only entry point ends the program with a
// message naming itself when it is called from another thread. Active in debug builds
// and wherever VC_THREAD_ASSERTS is defined (the CMake option of that name, on by
// default in a build with tests); a no-op otherwise.
//
//   void TPlaylist::Clear() { VC_ASSERT_MAIN_THREAD(); ... }

#if !defined(NDEBUG) || defined(VC_THREAD_ASSERTS)
#define VC_THREAD_ASSERTS_ACTIVE 1
#endif

namespace vc {
// Writes "<AWhere> called off the main thread (<AFile>:<ALine>)" and aborts.
[[noreturn]] void MainThreadViolation(const char *AWhere, const char *AFile, int ALine);
// IsMainThread of core/mainthread.h, without pulling that header in everywhere.
bool OnMainThread();
} // namespace vc

#ifdef VC_THREAD_ASSERTS_ACTIVE
#define VC_ASSERT_MAIN_THREAD()                                                                    \
    do {                                                                                           \
        if (!::vc::OnMainThread())                                                                 \
            ::vc::MainThreadViolation(static_cast<const char *>(__func__), __FILE__, __LINE__);    \
    } while (false)
#else
#define VC_ASSERT_MAIN_THREAD()                                                                    \
    do {                                                                                           \
    } while (false)
#endif
