#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace tw {

// A thread that runs a GLib main context of its own, so that the calendar
// service's calls and signals never depend on which loop the main thread runs.
// Objects made in `invoke`d work belong to this thread; `atExit` runs on it
// just before it ends, to let them go.
class GlibThread {
public:
    explicit GlibThread(std::function<void()> atExit);
    ~GlibThread();
    GlibThread(const GlibThread&) = delete;
    GlibThread& operator=(const GlibThread&) = delete;

    // Runs `work` on the thread, in the order given, each piece after the
    // one before has returned; callable from any thread.
    void invoke(std::function<void()> work);

private:
    friend struct GlibThreadAccess;
    void run();
    bool hasWork();
    void runWork();

    GMainContext* context_;
    GMainLoop* loop_;
    // Dispatches the queued work. GLib never dispatches a source again
    // while it is being dispatched, so work stays out of the loops a
    // library call runs on this context (a registry let go runs one).
    GSource* source_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> atExit_;
    bool stopped_ = false; // touched on the thread only
    std::thread thread_;
};

} // namespace tw
