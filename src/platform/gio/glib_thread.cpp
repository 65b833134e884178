#include "platform/gio/glib_thread.h"

#include <glib.h>

namespace tw {

GlibThread::GlibThread(std::function<void()> atExit)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), atExit_(std::move(atExit)),
      thread_([this] { run(); }) {}

GlibThread::~GlibThread() {
    // Quit from inside the loop: a quit before the loop starts would be lost.
    invoke([this] { g_main_loop_quit(loop_); });
    thread_.join();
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

namespace {
struct Invocation {
    const bool* stopped;
    std::function<void()> work;
};
} // namespace

void GlibThread::invoke(std::function<void()> work) {
    auto* heap = new Invocation{&stopped_, std::move(work)};
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* invocation = static_cast<Invocation*>(data);
            if (!*invocation->stopped) invocation->work();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<Invocation*>(data); });
}

} // namespace tw
