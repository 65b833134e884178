/*
 * Each method asks its MadeOnFirstUse member for the adapter, which makes it on the first call,
 * and forwards to it. A null adapter gives an empty answer, or a failed result from the workspace.
 */
#include "platform/qt/lazy_desktop_adapters.h"

namespace tw {

std::optional<QString> LazyDesktopSettings::gsettingsString(const QString& schema, const QString& key) const {
    // get() empties its loader before running it, so a load that failed is not tried again and
    // every later call takes the null branch.
    const DesktopSettings* made = made_.get();
    return made ? made->gsettingsString(schema, key) : std::nullopt;
}

std::vector<InstalledApplication> LazyInstalledApplications::list() const {
    const InstalledApplications* made = made_.get();
    return made ? made->list() : std::vector<InstalledApplication>();
}

std::optional<InstalledApplication> LazyInstalledApplications::find(const QString& id) const {
    const InstalledApplications* made = made_.get();
    return made ? made->find(id) : std::nullopt;
}

namespace {
// Without GIO's module the desktop opens nothing.
OpenResult withoutModule() { return {OpenResult::Kind::failed, QStringLiteral("the desktop module (tarnwick-gio) is not loaded")}; }
} // namespace

OpenResult LazyWorkspace::openUrl(const QUrl& url) {
    Workspace* made = made_.get();
    return made ? made->openUrl(url) : withoutModule();
}

OpenResult LazyWorkspace::launch(const ProgramChoice& choice) {
    Workspace* made = made_.get();
    return made ? made->launch(choice) : withoutModule();
}

} // namespace tw
