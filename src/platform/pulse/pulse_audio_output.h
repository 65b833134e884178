#pragma once

#include "platform/audio_output.h"
#include "platform/main_queue.h"

#include <memory>
#include <optional>
#include <pulse/def.h>
#include <pulse/volume.h>
#include <string>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_server_info;
struct pa_sink_info;
struct pa_operation;

namespace tw {

// The default sink of the PulseAudio server (or PipeWire's pulse server).
// libpulse runs on a thread of its own; every answer comes back through the
// main queue into a cache that the reads answer from. While the server is
// gone the adapter tries again with a growing pause.
class PulseAudioOutput final : public AudioOutput {
public:
    static constexpr Seconds firstRetry = 0.5;
    static constexpr Seconds longestRetry = 30;

    // `server` as libpulse takes it; empty for the usual lookup (PULSE_SERVER,
    // the user's runtime folder).
    explicit PulseAudioOutput(MainQueue& queue, std::string server = {});
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    std::optional<double> volume() const override;
    std::optional<bool> muted() const override;
    bool setVolume(double volume) override;
    bool setMuted(bool muted) override;
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void setFailureHandler(std::function<void()> handler) override { failureHandler_ = std::move(handler); }
    bool serverReached() const override { return connected_; }

    // The channel volumes with their average moved to `level` of the normal
    // volume (above 1 allowed), the balance between them kept.
    static pa_cvolume scaled(const pa_cvolume& channels, double level);

private:
    struct Sink {
        std::string name;
        pa_cvolume volume;
        bool muted = false;
    };

    // Main thread.
    void connect();
    void onReady(int generation);
    void onLost(int generation);
    void onSink(int generation, std::optional<Sink> sink);
    void onWritten(int generation, bool success);
    void refresh();
    void notify();
    bool write(const std::function<pa_operation*(pa_context*, const char*)>& send);

    // libpulse's thread, with the loop locked.
    static void stateChanged(pa_context* context, void* self);
    static void subscribed(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* self);
    static void serverInfo(pa_context* context, const pa_server_info* info, void* self);
    static void sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void writeDone(pa_context* context, int success, void* self);
    void requestServerInfo(pa_context* context);
    // Runs `work` on the main thread unless this adapter is gone by then.
    void post(std::function<void()> work);

    MainQueue& queue_;
    std::string server_;
    pa_threaded_mainloop* loop_ = nullptr;
    // Guarded by the loop's lock.
    pa_context* context_ = nullptr;
    int generation_ = 0;

    // Taken by the loop's thread as it posts; ends with the adapter, once
    // that thread has stopped.
    Lifetime lifetime_;

    // Main thread only.
    bool connected_ = false;
    std::optional<Sink> sink_;
    int writesInFlight_ = 0;
    // A write was refused; told after the refresh that follows it.
    bool refusalPending_ = false;
    Seconds retryAfter_ = firstRetry;
    TimerToken retry_;
    std::function<void()> handler_;
    std::function<void()> failureHandler_;
};

} // namespace tw
