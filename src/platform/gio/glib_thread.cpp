#include "platform/gio/glib_thread.h"

#include <glib.h>

namespace tw {

namespace {

struct WorkSource {
    GSource source;
    GlibThread* thread;
};

} // namespace

// The source's functions reach the private members through these.
struct GlibThreadAccess {
    static bool hasWork(GlibThread* thread) { return thread->hasWork(); }
    static void runWork(GlibThread* thread) { thread->runWork(); }
};

namespace {

GlibThread* threadOf(GSource* source) { return reinterpret_cast<WorkSource*>(source)->thread; }

gboolean prepareWork(GSource* source, gint* timeout) {
    *timeout = -1;
    return GlibThreadAccess::hasWork(threadOf(source));
}

gboolean checkWork(GSource* source) { return GlibThreadAccess::hasWork(threadOf(source)); }

gboolean dispatchWork(GSource* source, GSourceFunc, gpointer) {
    GlibThreadAccess::runWork(threadOf(source));
    return G_SOURCE_CONTINUE;
}

GSourceFuncs workSourceFuncs = {prepareWork, checkWork, dispatchWork, nullptr, nullptr, nullptr};

} // namespace

GlibThread::GlibThread(std::function<void()> atExit)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)),
      source_(g_source_new(&workSourceFuncs, sizeof(WorkSource))), atExit_(std::move(atExit)) {
    reinterpret_cast<WorkSource*>(source_)->thread = this;
    g_source_attach(source_, context_);
    thread_ = std::thread([this] { run(); });
}

GlibThread::~GlibThread() {
    // Quit from inside the loop: a quit before the loop starts would be lost.
    invoke([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_source_destroy(source_);
    g_source_unref(source_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void GlibThread::run() {
    // Signals of objects made here are delivered to the thread-default context.
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    stopped_ = true;
    if (atExit_) atExit_();
    // Let go of whatever the library still had queued for this context; our
    // own work left over is dropped, its objects are gone.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
}

bool GlibThread::hasWork() {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

void GlibThread::runWork() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!stopped_) work();
    }
}

void GlibThread::invoke(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    g_main_context_wakeup(context_);
}

} // namespace tw
