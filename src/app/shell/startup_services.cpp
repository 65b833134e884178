/*
 * Holds references to the settings, notifications and queue, which must outlive it, and answers
 * with empty results and a null active view model.
 */
#include "app/shell/startup_services.h"

#include "app/core/settings.h"

namespace tw {

struct StartupServices::Parts {};

StartupServices::StartupServices(Settings& settings, NotificationCenter& notifications, MainQueue& queue)
    : settings_(settings), notifications_(notifications), queue_(queue), parts_(std::make_unique<Parts>()) {}

// Defaulted here rather than in the header because unique_ptr can delete Parts only where it is a
// complete type.
StartupServices::~StartupServices() = default;

LongLivedServices StartupServices::longLived() { return {}; }

CommandLineModes StartupServices::modes() { return {}; }

void StartupServices::stopPointerTracking() {}

void StartupServices::stopCamera() {}

std::vector<NotchViewModel*> StartupServices::viewModels() const { return {}; }

NotchViewModel* StartupServices::activeViewModel() const { return nullptr; }

} // namespace tw
