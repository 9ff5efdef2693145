// ThreadSanitizer builds only. Qt starts a child process with clone(CLONE_VM | CLONE_VFORK):
// the child runs on the parent's memory until it execs. The sanitizer's clone interceptor
// does its fork bookkeeping inside that child, and so on the parent thread's own state: from
// then on the thread's locks go unseen, and every lock-guarded hand-over it makes afterwards
// is reported as a race. A child sharing the memory is handed to the C library directly, as
// glibc's posix_spawn does; any other clone goes through the sanitizer as before.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>

namespace {
using TClone = int (*)(int (*)(void *), void *, int, void *, ...);

TClone LibcClone()
{
    static const TClone f = [] {
        void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return libc ? reinterpret_cast<TClone>(dlsym(libc, "clone")) : nullptr;
    }();
    return f;
}

TClone SanitizerClone()
{
    static const TClone f = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    return f;
}
} // namespace

extern "C" int clone(int (*AFn)(void *), void *AStack, int AFlags, void *AArg, ...)
{
    va_list ap;
    va_start(ap, AArg);
    pid_t *ptid = va_arg(ap, pid_t *);
    void *tls = va_arg(ap, void *);
    pid_t *ctid = va_arg(ap, pid_t *);
    va_end(ap);
    const TClone f = (AFlags & CLONE_VM) ? LibcClone() : SanitizerClone();
    if (!f) {
        errno = ENOSYS;
        return -1;
    }
    return f(AFn, AStack, AFlags, AArg, ptid, tls, ctid);
}
