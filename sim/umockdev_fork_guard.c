/* Loaded beside umockdev's preload (libumockdev-preload) into every program
 * that sees the emulated bus. The preload holds one process-wide mutex
 * during every call it wraps (open, stat, access and their kin, for any
 * path) and another around its ioctl bookkeeping, and registers no fork
 * handler: a child forked while another thread is inside such a call
 * inherits the mutex locked and hangs in its first open() for good.
 * Chromium forks its helpers (zygotes, network service) from a browser
 * process whose threads open and stat files all the time, so now and then
 * a helper never started and every navigation went unanswered. Taking both
 * mutexes across fork() makes the child start with them free. */
#include <pthread.h>

extern pthread_mutex_t trap_path_lock;
extern pthread_mutex_t ioctl_lock;

static void before_fork(void) {
    pthread_mutex_lock(&trap_path_lock);
    pthread_mutex_lock(&ioctl_lock);
}

static void after_fork(void) {
    pthread_mutex_unlock(&ioctl_lock);
    pthread_mutex_unlock(&trap_path_lock);
}

__attribute__((constructor)) static void guard_forks(void) { pthread_atfork(before_fork, after_fork, after_fork); }
