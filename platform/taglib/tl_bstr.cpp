/*
 * Builds and reads strings as one malloc block whose returned pointer lies 4 bytes in, so freeing
 * and measuring step back over the count. The allocating functions share AllocBytes, which returns
 * null when it cannot allocate.
 */
#include "platform/taglib/tl_bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Room for the count, the bytes and the two terminating zero bytes.
BSTR AllocBytes(const char *S, uint32_t ABytes)
{
    // Keeps the 32-bit sum 5 + ABytes below from wrapping round to the block's start.
    if (ABytes > std::numeric_limits<uint32_t>::max() - 8)
        return nullptr;
    auto *p = static_cast<char *>(std::malloc(size_t(ABytes) + 6));
    if (!p)
        return nullptr;
    std::memcpy(p, &ABytes, 4);
    if (S)
        std::memcpy(p + 4, S, ABytes);
    else
        std::memset(p + 4, 0, ABytes);
    p[4 + ABytes] = 0;
    p[5 + ABytes] = 0;
    return reinterpret_cast<BSTR>(p + 4);
}

} // namespace

BSTR SysAllocString(const char16_t *S)
{
    if (!S)
        return nullptr;
    uint32_t n = 0;
    while (S[n])
        ++n;
    return SysAllocStringLen(S, n);
}

BSTR SysAllocStringLen(const char16_t *S, uint32_t ALen)
{
    // ALen * 2 is 32-bit arithmetic: 0x80000000 units would wrap to 0 and yield an empty string.
    if (ALen > std::numeric_limits<uint32_t>::max() / 2 - 8)
        return nullptr;
    return AllocBytes(reinterpret_cast<const char *>(S), ALen * 2);
}

BSTR SysAllocStringByteLen(const char *S, uint32_t ABytes)
{
    return AllocBytes(S, ABytes);
}

void SysFreeString(BSTR S)
{
    if (S)
        std::free(reinterpret_cast<char *>(S) - 4);
}

uint32_t SysStringByteLen(BSTR S)
{
    if (!S)
        return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<char *>(S) - 4, 4);
    return n;
}

uint32_t SysStringLen(BSTR S)
{
    return SysStringByteLen(S) / 2;
}
