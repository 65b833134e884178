#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

class QPushButton;

namespace tw {

// The name, version and one sentence, with reset, restart and quit.
class AboutPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit AboutPage(SettingsServices& services);
    void refresh() override;

    // "Version 1.0 (1)"; a missing part reads as 1.0 or 1.
    static QString versionLine(const QString& shortVersion, const QString& build);
    static const QString description;

    QPushButton* button(const QString& text) const;
    QString shownVersion() const;

private:
    SettingsServices& services_;
    class QLabel* version_;
};

} // namespace tw
