#pragma once

#include "platform/desktop_settings.h"
#include "platform/installed_applications.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <utility>

namespace tw {

// The adapter `load` makes, made on the first call for it and kept; null
// when `load` gave nothing, without asking again.
template <typename Port> class MadeOnFirstUse {
public:
    using Loader = std::function<std::unique_ptr<Port>()>;
    explicit MadeOnFirstUse(Loader load) : load_(std::move(load)) {}

    // Const, as the ports' readers are.
    Port* get() const {
        if (load_) made_ = std::exchange(load_, nullptr)();
        return made_.get();
    }

private:
    mutable Loader load_;
    mutable std::unique_ptr<Port> made_;
};

// Desktop settings from `load`'s adapter; none without one, as when no schema is installed.
class LazyDesktopSettings final : public DesktopSettings {
public:
    explicit LazyDesktopSettings(MadeOnFirstUse<DesktopSettings>::Loader load) : made_(std::move(load)) {}
    std::optional<QString> gsettingsString(const QString& schema, const QString& key) const override;

private:
    MadeOnFirstUse<DesktopSettings> made_;
};

// The installed applications as `load`'s adapter lists them; none without one.
class LazyInstalledApplications final : public InstalledApplications {
public:
    explicit LazyInstalledApplications(MadeOnFirstUse<InstalledApplications>::Loader load) : made_(std::move(load)) {}
    std::vector<InstalledApplication> list() const override;
    std::optional<InstalledApplication> find(const QString& id) const override;

private:
    MadeOnFirstUse<InstalledApplications> made_;
};

// Opens and launches through `load`'s adapter; without one, nothing opens.
class LazyWorkspace final : public Workspace {
public:
    explicit LazyWorkspace(MadeOnFirstUse<Workspace>::Loader load) : made_(std::move(load)) {}
    OpenResult openUrl(const QUrl& url) override;
    OpenResult launch(const ProgramChoice& choice) override;

private:
    MadeOnFirstUse<Workspace> made_;
};

} // namespace tw
