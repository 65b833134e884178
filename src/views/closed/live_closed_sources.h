#pragma once

#include "views/closed/closed_sources.h"

#include <functional>

namespace tw {

class CalendarManager;
class FocusManager;
class MusicManager;
class Workspace;

// The collapsed notch's sources in the running application: the playback
// owner, the focus timer, the agenda (made later than the windows may be;
// missing until then) and the monitors' readouts.
class LiveClosedSources final : public ClosedNotchSources {
public:
    LiveClosedSources(MusicManager& music, FocusManager& focus, std::function<CalendarManager*()> calendar,
                      Workspace& workspace, ReadoutSources& readouts)
        : music_(music), focus_(focus), calendar_(std::move(calendar)), workspace_(workspace), readouts_(readouts) {}

    MediaState media() const override;
    FocusState focus() const override;
    AgendaState agenda() const override;
    ReadoutSources& readouts() override { return readouts_; }

    void openPlayingApp() override;
    void openAgendaItem(const AgendaItem& item) override;
    void joinMeeting(const AgendaItem& item) override;
    void launch(const ProgramChoice& choice) override;

private:
    MusicManager& music_;
    FocusManager& focus_;
    std::function<CalendarManager*()> calendar_;
    Workspace& workspace_;
    ReadoutSources& readouts_;
};

} // namespace tw
