#pragma once
// What recording and the WASAPI and ASIO stand-ins share: PortAudio for the
// input and driver lists, the table of the devices a stand-in has opened, and
// the lock of those tables.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/pa_devices.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vc::al {

// PortAudio for these devices, started on first use; false when it cannot start.
bool PaUp();
int ErrorOf(vc::PaStatus s);
// Reads the device list for a device-info query; the error the query fails with, or BASS_OK.
int InfoDeviceList(const void *info, DWORD device, vc::PaList kind, std::vector<vc::PaDeviceEntry> &list);

extern std::mutex g_lock; // the device tables of recording and the stand-ins; control threads only

// The devices a driver stand-in has opened, by index. A thread works on the device it
// last chose; one that never chose works on the one opened last.
template <class Dev> std::map<int, std::unique_ptr<Dev>> &DeviceTable()
{
    static auto *m = new std::map<int, std::unique_ptr<Dev>>;
    return *m;
}
template <class Dev> int &ThreadDevice()
{
    thread_local int d = -1;
    return d;
}
template <class Dev> std::atomic<int> &LastDevice()
{
    static std::atomic<int> d{-1};
    return d;
}
template <class Dev> Dev *OpenedDevice(int index)
{
    auto it = DeviceTable<Dev>().find(index);
    return it == DeviceTable<Dev>().end() || !it->second->init ? nullptr : it->second.get();
}
template <class Dev> Dev *CurrentDevice()
{
    return OpenedDevice<Dev>(ThreadDevice<Dev>() >= 0 ? ThreadDevice<Dev>() : LastDevice<Dev>().load());
}
// The device's entry, made on first use.
template <class Dev> Dev &DeviceSlot(int index)
{
    auto &slot = DeviceTable<Dev>()[index];
    if (!slot)
        slot = std::make_unique<Dev>();
    return *slot;
}
template <class Dev> int IndexOf(const Dev *d)
{
    for (auto &kv : DeviceTable<Dev>())
        if (kv.second.get() == d)
            return kv.first;
    return -1;
}
// Stops the device's feeding thread and leaves it ready to start again.
template <class Dev> void JoinUpdateThread(Dev *d)
{
    d->quit.store(true);
    if (d->update.joinable())
        d->update.join();
    d->quit.store(false);
}

} // namespace vc::al
