#include "platform/winapi/oserror.h"

#include <cerrno>
#include <cstring>

namespace vc {

int GetLastOSError()
{
    return errno;
}

void SetLastOSError(int ACode)
{
    errno = ACode;
}

QString SysErrorMessage(int ACode)
{
    char buf[256];
    // GNU strerror_r: returns a pointer to the text, which may or may not be buf.
    const char *text = strerror_r(ACode, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

} // namespace vc
