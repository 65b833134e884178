/*
 * Widens each view model pointer to its announcer base, which needs the full `NotchViewModel`
 * type.
 */
#include "notch/view_model_directory.h"

#include "notch/notch_view_model.h"

namespace tw {

std::vector<NotchAnnouncer*> ViewModelDirectory::notches() const {
    const std::vector<NotchViewModel*> models = viewModels();
    return {models.begin(), models.end()};
}

} // namespace tw
