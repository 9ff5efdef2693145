#pragma once
// A window of this process that keeps the wParam of every message AMsg it gets: for tests
// of workers that post their end to a window.
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vctest {

struct TMessageSink
{
    std::vector<uint64_t> Gens;
    HWND Wnd = 0;
    explicit TMessageSink(UINT AMsg)
    {
        Wnd = AllocateLocalHWnd([this, AMsg](HWND, UINT AM, WPARAM AW, LPARAM) -> LRESULT {
            if (AM == AMsg)
                Gens.push_back(uint64_t(AW));
            return 0;
        });
    }
    ~TMessageSink() { DeallocateHWnd(Wnd); }
    TMessageSink(const TMessageSink &) = delete;
    TMessageSink &operator=(const TMessageSink &) = delete;
    // Waits, pumping events, until AGen came.
    bool WaitFor(uint64_t AGen)
    {
        return waitUntil([&] { return std::find(Gens.begin(), Gens.end(), AGen) != Gens.end(); }, 60000);
    }
};

} // namespace vctest
