#include "core/threadassert.h"

#include "core/mainthread.h"

#include <cstdio>
#include <cstdlib>

namespace vc {

void MainThreadViolation(const char *AWhere, const char *AFile, int ALine)
{
    std::fprintf(stderr, "%s called off the main thread (%s:%d)\n", AWhere, AFile, ALine);
    std::fflush(stderr);
    std::abort();
}

bool OnMainThread()
{
    return IsMainThread();
}

} // namespace vc
