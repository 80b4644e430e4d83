#pragma once
// Takes a lock that its holders keep for a few microseconds at most, trying it a short
// while before sleeping on it. The search's threads take their shared locks once or twice
// per file; a thread put to sleep on one and woken again costs several microseconds and,
// on a busy machine, its place on a core (the core may stay idle until the scheduler
// moves a waiting thread over).

template <class Lockable>
void LockSpinning(Lockable& lock) {
    constexpr int kTries = 256;
    for (int i = 0; i < kTries; ++i) {
        if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    lock.lock();
}
