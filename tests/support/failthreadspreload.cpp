// Preloaded into a program under test (LD_PRELOAD): from the n-th call on, where n
// is ZORVEL_FAIL_THREADS_FROM, pthread_create fails with EAGAIN, as it does when
// a process limit or memory pressure is reached. Qt's thread classes see it as a
// thread that could not start. Not in sanitized builds, whose runtime handles
// pthread_create itself before a preloaded library can.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                   void *arg)
{
    static std::atomic<int> calls{0};
    const char *from = std::getenv("ZORVEL_FAIL_THREADS_FROM");
    if (from && ++calls >= std::atoi(from))
        return EAGAIN;
    const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attr, start, arg);
}
