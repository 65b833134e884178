#pragma once

#include "platform/installed_applications.h"
#include "settings/page_kit.h"
#include "settings/settings_services.h"

class QLineEdit;
class QPushButton;

namespace tw {

// Focus sessions: length and pomodoro, website blocking and its blocklist,
// the apps hidden during a session, the start and end shortcuts, the
// lifetime statistics, and Stop while a session runs.
class FocusPage final : public FormPage {
    Q_OBJECT
public:
    // Asks which of the applications to add, as desktop-file ids; empty when
    // the user cancelled.
    using AppChooser = std::function<QStringList(QWidget* parent, const std::vector<InstalledApplication>& apps)>;

    explicit FocusPage(SettingsServices& services);
    void refresh() override;
    void setAppChooser(AppChooser chooser) { chooseApps_ = std::move(chooser); }

    // A typed blocklist entry as it is stored: the bare host, lower-case,
    // in its ASCII form, without a trailing dot or a leading "www."; empty
    // for text that names no host.
    static QString cleanedSite(const QString& typed);
    // "2h 5m", "59m".
    static QString focusedTime(qint64 minutes);

    QLineEdit* siteField() const { return site_; }
    QPushButton* addSiteButton() const { return addSite_; }
    void addSite();
    void pickApp();

private:
    QStringList blocklist() const;
    SettingsServices& services_;
    AppChooser chooseApps_;
    QLineEdit* site_;
    QPushButton* addSite_;
};

} // namespace tw
