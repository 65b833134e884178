#include "platform/pulse/pulse_audio_output.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <utility>

Q_LOGGING_CATEGORY(pulseLog, "tarnwick.pulse")

namespace tw {
namespace {

// Holds the loop's lock for a scope on the main thread. libpulse's thread only
// holds it while it runs a callback, so this never waits on the server.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

void dropContext(pa_context* context) {
    if (!context) return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

void unref(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

} // namespace

PulseAudioOutput::PulseAudioOutput(MainQueue& queue, std::string server)
    : queue_(queue), server_(std::move(server)), loop_(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_set_name(loop_, "tw-pulse");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        qCWarning(pulseLog) << "the sound server's thread did not start";
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return;
    }
    connect();
}

PulseAudioOutput::~PulseAudioOutput() {
    if (!loop_) return;
    // After the thread stops no callback runs, so the context can go unlocked.
    pa_threaded_mainloop_stop(loop_);
    dropContext(context_);
    pa_threaded_mainloop_free(loop_);
}

void PulseAudioOutput::post(std::function<void()> work) {
    queue_.post(lifetime_, std::move(work));
}

void PulseAudioOutput::connect() {
    Locked lock(loop_);
    dropContext(context_);
    const int generation = ++generation_;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tarnwick");
    if (!context_) {
        post([this, generation] { onLost(generation); });
        return;
    }
    pa_context_set_state_callback(context_, &PulseAudioOutput::stateChanged, this);
    // Never start a server of our own: the desktop's is followed or none is.
    if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        post([this, generation] { onLost(generation); });
}

void PulseAudioOutput::stateChanged(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (context != self->context_) return;
    const int generation = self->generation_;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        pa_context_set_subscribe_callback(context, &PulseAudioOutput::subscribed, self);
        unref(pa_context_subscribe(
            context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr));
        self->requestServerInfo(context);
        self->post([self, generation] { self->onReady(generation); });
        return;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->post([self, generation] { self->onLost(generation); });
        return;
    default:
        return;
    }
}

void PulseAudioOutput::subscribed(pa_context* context, pa_subscription_event_type_t event, uint32_t, void* data) {
    const int facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // A server event may mean a new default sink; both are answered by
    // asking again from the top.
    if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseAudioOutput*>(data)->requestServerInfo(context);
}

void PulseAudioOutput::requestServerInfo(pa_context* context) {
    unref(pa_context_get_server_info(context, &PulseAudioOutput::serverInfo, this));
}

void PulseAudioOutput::serverInfo(pa_context* context, const pa_server_info* info, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (context != self->context_) return;
    if (!info || !info->default_sink_name || !*info->default_sink_name) {
        const int generation = self->generation_;
        self->post([self, generation] { self->onSink(generation, std::nullopt); });
        return;
    }
    unref(pa_context_get_sink_info_by_name(context, info->default_sink_name, &PulseAudioOutput::sinkInfo, self));
}

void PulseAudioOutput::sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (context != self->context_ || eol > 0) return;
    const int generation = self->generation_;
    std::optional<Sink> sink;
    if (eol == 0 && info) sink = Sink{info->name ? info->name : "", info->volume, info->mute != 0};
    self->post([self, generation, sink] { self->onSink(generation, sink); });
}

void PulseAudioOutput::writeDone(pa_context* context, int success, void* data) {
    auto* self = static_cast<PulseAudioOutput*>(data);
    if (context != self->context_) return;
    const int generation = self->generation_;
    self->post([self, generation, success] { self->onWritten(generation, success != 0); });
}

void PulseAudioOutput::onReady(int generation) {
    if (generation != generation_) return;
    connected_ = true;
    retryAfter_ = firstRetry;
    retry_.cancel();
    qCInfo(pulseLog) << "following the sound server";
}

void PulseAudioOutput::onLost(int generation) {
    if (generation != generation_ || retry_.isPending()) return;
    if (connected_) qCInfo(pulseLog) << "the sound server went away";
    connected_ = false;
    writesInFlight_ = 0;
    // The device is gone; that change says all there is.
    refusalPending_ = false;
    const bool had = sink_.has_value();
    sink_.reset();
    // The only timer: armed while there is no server to follow.
    retry_ = queue_.after(retryAfter_, [this] { connect(); });
    retryAfter_ = std::min(retryAfter_ * 2, longestRetry);
    if (had) notify();
}

void PulseAudioOutput::onSink(int generation, std::optional<Sink> sink) {
    // A reply sent before our own write was applied would undo it in the
    // cache; the answer to the refresh after the last write settles it.
    if (generation != generation_ || writesInFlight_ > 0) return;
    const bool same = sink.has_value() == sink_.has_value() &&
                      (!sink || (sink->name == sink_->name && sink->muted == sink_->muted &&
                                 pa_cvolume_equal(&sink->volume, &sink_->volume)));
    sink_ = std::move(sink);
    if (!same) notify();
    // Told only now, so whoever hears of it reads the device's own level.
    if (std::exchange(refusalPending_, false) && failureHandler_) failureHandler_();
}

void PulseAudioOutput::onWritten(int generation, bool success) {
    if (generation != generation_) return;
    if (writesInFlight_ > 0) --writesInFlight_;
    if (!success) {
        qCWarning(pulseLog) << "the sound server did not take a change";
        refusalPending_ = true;
    }
    // The refresh puts the cache back at the server's level; a refusal is
    // told once it has.
    if (writesInFlight_ == 0) refresh();
}

void PulseAudioOutput::refresh() {
    Locked lock(loop_);
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) requestServerInfo(context_);
}

void PulseAudioOutput::notify() {
    if (handler_) handler_();
}

std::optional<double> PulseAudioOutput::volume() const {
    if (!sink_) return std::nullopt;
    // The loudest channel, as the desktop's own sliders show it.
    return double(pa_cvolume_max(&sink_->volume)) / PA_VOLUME_NORM;
}

std::optional<bool> PulseAudioOutput::muted() const {
    if (!sink_) return std::nullopt;
    return sink_->muted;
}

pa_cvolume PulseAudioOutput::scaled(const pa_cvolume& channels, double level) {
    pa_cvolume result = channels;
    const auto target = pa_volume_t(std::lround(std::clamp(level * PA_VOLUME_NORM, 0.0, double(PA_VOLUME_MAX))));
    // The loudest channel goes to the level, the others keep their share.
    return *pa_cvolume_scale(&result, target);
}

bool PulseAudioOutput::write(const std::function<pa_operation*(pa_context*, const char*)>& send) {
    if (!sink_ || !connected_) return false;
    pa_operation* operation = nullptr;
    {
        Locked lock(loop_);
        if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
            operation = send(context_, sink_->name.c_str());
    }
    if (!operation) return false;
    pa_operation_unref(operation);
    ++writesInFlight_;
    return true;
}

bool PulseAudioOutput::setVolume(double level) {
    if (!sink_) return false;
    const pa_cvolume channels = scaled(sink_->volume, level);
    if (!write([&](pa_context* context, const char* name) {
            return pa_context_set_sink_volume_by_name(context, name, &channels, &PulseAudioOutput::writeDone, this);
        }))
        return false;
    sink_->volume = channels;
    return true;
}

bool PulseAudioOutput::setMuted(bool muted) {
    if (!write([&](pa_context* context, const char* name) {
            return pa_context_set_sink_mute_by_name(context, name, muted, &PulseAudioOutput::writeDone, this);
        }))
        return false;
    sink_->muted = muted;
    return true;
}

} // namespace tw
