#pragma once

#include "platform/main_queue.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tw {

class Accessibility;
class AppleScriptRunner;
class BrowserTabs;
struct BrowserTarget;

// Turns on a browser's "Allow JavaScript from Apple Events" switch for the
// user, so the browser source can read pages instead of tab titles.
class BrowserScriptAccess : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { alreadyOn, turnedOn, noWindows, failed, idle, working, needsAccessibility,
                          needsSafariDevelopMenu, noBrowser };
        Kind kind = Kind::idle;
        // The browser's name, or the failure's text.
        QString payload;

        QString message() const;
        // The switch is on: already, or turned on now.
        bool isSuccess() const { return kind == Kind::alreadyOn || kind == Kind::turnedOn; }
        bool operator==(const Outcome&) const = default;
    };

    struct Services {
        AppleScriptRunner& runner;
        BrowserTabs& apps;
        Accessibility& accessibility;
        MainQueue& queue;
        // Asks the active media source for a fresh reading.
        std::function<void()> refreshMedia;
    };

    static constexpr Seconds reprobeDelay = 0.4;
    static QString noScriptEngineMessage() {
        return QStringLiteral("Page access needs AppleScript, which this system does not have.");
    }
    static QString probeScript(const QString& browser, bool isChromeFamily);
    static QStringList menuPath(bool isChromeFamily);

    explicit BrowserScriptAccess(Services services, QObject* parent = nullptr);
    ~BrowserScriptAccess() override;

    const Outcome& outcome() const { return outcome_; }
    void enable();

signals:
    void changed();

private:
    void setOutcome(Outcome outcome);
    void probe(const BrowserTarget& target, std::function<void(const QString& answer)> then);
    void flipSwitch(const BrowserTarget& target);

    Services s_;
    Outcome outcome_;
    TimerToken reprobe_;
    Lifetime lifetime_;
};

} // namespace tw
