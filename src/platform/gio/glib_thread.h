#pragma once

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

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

    // Runs `work` on the thread, in the order given; callable from any thread.
    void invoke(std::function<void()> work);

private:
    void run();

    GMainContext* context_;
    GMainLoop* loop_;
    std::function<void()> atExit_;
    bool stopped_ = false; // touched on the thread only
    std::thread thread_;
};

} // namespace tw
