#pragma once

#include "diagnostics/diagnostics_report.h"
#include "platform/main_queue.h"
#include "settings/page_kit.h"
#include "settings/settings_services.h"

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class DiagnosticsSection;

// The diagnostics report as sections of rows, the recent log, and a bar with
// the time of the check, reveal, copy and check again. Showing the page
// checks afresh.
class DiagnosticsPage final : public SettingsPage {
    Q_OBJECT
public:
    static constexpr Seconds copiedFor = 1.5;

    explicit DiagnosticsPage(SettingsServices& services);

    QPushButton* revealButton() const { return reveal_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* recheckButton() const { return recheck_; }
    QLabel* checkedLabel() const { return checked_; }
    QToolButton* logToggle() const { return logToggle_; }
    QLabel* logText() const { return log_; }
    void copyReport();
    static QString checkedTime(const QDateTime& moment);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildSoon();
    void rebuild();
    SettingsServices& services_;
    QWidget* content_;
    QVBoxLayout* sections_;
    std::vector<DiagnosticsSection*> sectionBoxes_;
    QToolButton* logToggle_;
    QLabel* log_;
    QLabel* checked_;
    QPushButton* reveal_;
    QPushButton* copy_;
    QPushButton* recheck_;
    bool showingLog_ = false;
    TimerToken copiedReset_;
    TimerToken pendingRebuild_;
};

} // namespace tw
