#include "platform/audiolib/al_padevices.h"

namespace vc::al {

std::mutex g_lock;

bool PaUp()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = vc::PaHost::acquire() == vc::PaStatus::Ok; });
    return ok;
}

int ErrorOf(vc::PaStatus s)
{
    switch (s) {
    case vc::PaStatus::Ok: return BASS_OK;
    case vc::PaStatus::Format: return BASS_ERROR_FORMAT;
    case vc::PaStatus::DeviceFailed: return BASS_ERROR_BUSY;
    case vc::PaStatus::AlreadyOpen: return BASS_ERROR_ALREADY;
    case vc::PaStatus::InitFailed: return BASS_ERROR_DRIVER;
    default: return BASS_ERROR_DEVICE;
    }
}

// Reads the device list for a device-info query; the error the query fails with, or BASS_OK.
int InfoDeviceList(const void *info, DWORD device, vc::PaList kind, std::vector<vc::PaDeviceEntry> &list)
{
    if (!info)
        return BASS_ERROR_ILLPARAM;
    if (!PaUp())
        return BASS_ERROR_DEVICE;
    if (device == 0)
        vc::PaHost::refreshIfChanged(); // a caller starts to read the list: devices may have come or gone
    list = vc::PaHost::devices(kind);
    return device < list.size() ? BASS_OK : BASS_ERROR_DEVICE;
}

} // namespace vc::al
