#pragma once

#include "settings/media_status.h"
#include "settings/page_kit.h"
#include "settings/settings_services.h"

#include <QPointer>

class QPushButton;

namespace tw {

// How to turn on the browsers' page access, by button or by hand. Made
// afresh each time it shows, so the manual steps start collapsed.
class BrowserPageAccessHelp final : public QWidget {
    Q_OBJECT
public:
    struct Step {
        const char* browser;
        const char* menuPath;
    };
    static const std::vector<Step>& steps();

    BrowserPageAccessHelp(Settings& settings, MediaStatus* status, QWidget* parent = nullptr);
    void refresh();

    QPushButton* turnOnButton() const { return turnOn_; }
    QPushButton* stepsButton() const { return stepsButton_; }
    // The status line's text and symbol; empty while idle.
    QString statusText() const;
    QString statusSymbol() const { return statusSymbol_; }
    // The browsers whose steps show.
    QStringList shownSteps() const;
    ToggleRow* hintToggle() const { return hint_; }

private:
    MediaStatus* status_;
    bool showingSteps_ = false;
    QPushButton* turnOn_;
    QPushButton* stepsButton_;
    QWidget* statusLine_;
    class QLabel* statusIcon_;
    class QLabel* statusCaption_;
    QString statusSymbol_;
    QWidget* stepsBox_;
    class QVBoxLayout* stepsLayout_;
    ToggleRow* hint_;
    // Texts about the page script, left out where there is none.
    std::vector<QWidget*> aboutScript_;
};

// Where what plays is read from, the player, track-change announcements,
// fullscreen and the battery indicator.
class MediaPage final : public FormPage {
    Q_OBJECT
public:
    explicit MediaPage(SettingsServices& services);
    // None while another source is chosen.
    BrowserPageAccessHelp* help() const { return help_; }

private:
    // The sources this system reads otherwise, with how.
    void markSources();
    SettingsServices& services_;
    MediaStatus* media_;
    PickerRow* source_;
    QWidget* helpHolder_;
    QPointer<BrowserPageAccessHelp> help_;
};

} // namespace tw
