#pragma once
// Calls a function once when a stop signal (SIGINT, SIGTERM, SIGHUP) arrives, on a
// thread of its own, so that the command line can stop its search or replace while
// the main thread waits on it. InstallStopSignals must have been called.

#include <functional>
#include <thread>

class TStopWatcher {
public:
    // onStop runs on the watcher's thread, at most once.
    explicit TStopWatcher(std::function<void()> onStop);
    // Ends the thread; onStop has returned when this returns.
    ~TStopWatcher();
    TStopWatcher(const TStopWatcher&) = delete;
    TStopWatcher& operator=(const TStopWatcher&) = delete;

private:
    int quit_[2] = {-1, -1};  // written by the destructor to end the thread
    std::thread thread_;
};
