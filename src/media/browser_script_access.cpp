/*
 * Finds a running browser, tests whether its tabs answer page scripts and, if they do not, presses
 * the menu item that allows them. enable() starts the chain: a probe, then flipSwitch when no good
 * answer comes, then after a short wait a second probe to confirm the change. Each way out ends in
 * setOutcome, which stores the result and emits changed(), and message() turns that result into
 * text for the user.
 */
#include "media/browser_script_access.h"

#include "media/apple_script_runner.h"
#include "media/browser_media_controller.h"
#include "platform/accessibility.h"
#include "platform/browser_tabs.h"

namespace tw {

using Kind = BrowserScriptAccess::Outcome::Kind;

QString BrowserScriptAccess::Outcome::message() const {
    switch (kind) {
    case Kind::alreadyOn:
        return payload + QStringLiteral(" already allows it \u2014 progress and artwork should be live.");
    case Kind::turnedOn:
        return QStringLiteral("Turned on in ") + payload + QStringLiteral(". Progress and artwork are live now.");
    case Kind::noWindows:
        return QStringLiteral("Open a tab in ") + payload + QStringLiteral(" first.");
    case Kind::failed:
        return payload;
    case Kind::idle:
        return QString();
    case Kind::working:
        return QStringLiteral("Checking\u2026");
    case Kind::needsAccessibility:
        return QStringLiteral("The system needs to allow Tarnwick to control other apps first. Grant it in the "
                              "desktop's accessibility settings, then press this again.");
    case Kind::needsSafariDevelopMenu:
        return QStringLiteral("Safari hides the switch until its Develop menu exists. Turn on Safari \u2192 Settings "
                              "\u2192 Advanced \u2192 \"Show features for web developers\", then press this again.");
    case Kind::noBrowser:
        return QStringLiteral("No supported browser is running.");
    }
    return QString();
}

QString BrowserScriptAccess::probeScript(const QString& browser, bool isChromeFamily) {
    // The page script is only a string in single quotes, so it hands back fnok without touching
    // the page and fits inside AppleScript's double quotes.
    const QString test = isChromeFamily ? QStringLiteral("execute t javascript \"'fnok'\"")
                                        : QStringLiteral("do JavaScript \"'fnok'\" in t");
    // Windows are counted first because asking for window 1 when there is none would raise an
    // error outside the try. A tab that refuses raises one inside it and the loop moves on, so a
    // single answering tab is enough for "ok".
    return QStringLiteral("tell application ") + scriptStringLiteral(browser) +
           QStringLiteral("\n"
                          "    if (count of windows) is 0 then return \"nowindows\"\n"
                          "    repeat with t in tabs of window 1\n"
                          "        try\n"
                          "            if (") +
           test +
           QStringLiteral(") is \"fnok\" then return \"ok\"\n"
                          "        end try\n"
                          "    end repeat\n"
                          "    return \"blocked\"\n"
                          "end tell");
}

// Titles from the menu bar down to the switch. Safari's Develop menu can itself be hidden, which
// is why flipSwitch reports a missing item differently there.
QStringList BrowserScriptAccess::menuPath(bool isChromeFamily) {
    const QString item = QStringLiteral("Allow JavaScript from Apple Events");
    if (isChromeFamily) return {QStringLiteral("View"), QStringLiteral("Developer"), item};
    return {QStringLiteral("Develop"), item};
}

// The runner, apps, accessibility and queue are held by reference and must outlive this object.
BrowserScriptAccess::BrowserScriptAccess(Services services, QObject* parent) : QObject(parent), s_(std::move(services)) {}

BrowserScriptAccess::~BrowserScriptAccess() = default;

void BrowserScriptAccess::setOutcome(Outcome outcome) {
    // Stored before the signal, so a slot that calls outcome() sees the new value.
    outcome_ = std::move(outcome);
    emit changed();
}

void BrowserScriptAccess::enable() {
    // No script engine, no page scripts to allow: say so at once.
    if (!s_.runner.isAvailable()) {
        setOutcome({Kind::failed, noScriptEngineMessage()});
        return;
    }
    const BrowserTarget* target = nullptr;
    for (const BrowserTarget& browser : BrowserMediaController::scriptableBrowsers()) {
        if (s_.apps.isRunning(browser.bundleIdentifier)) {
            target = &browser;
            break;
        }
    }
    if (!target) {
        setOutcome({Kind::noBrowser, {}});
        return;
    }
    // Set before the probe starts, so that it cannot overwrite an early answer.
    setOutcome({Kind::working, {}});
    // A copy, because the answer can arrive after this function has returned.
    const BrowserTarget browser = *target;
    probe(browser, [this, browser](const QString& answer) {
        if (answer == QLatin1String("ok")) {
            setOutcome({Kind::alreadyOn, browser.applicationName});
            if (s_.refreshMedia) s_.refreshMedia();
        } else if (answer == QLatin1String("nowindows")) {
            setOutcome({Kind::noWindows, browser.applicationName});
        } else {
            // Besides "blocked", this takes the empty answer that probe passes on when the script
            // gave no result.
            flipSwitch(browser);
        }
    });
}

void BrowserScriptAccess::probe(const BrowserTarget& target, std::function<void(const QString&)> then) {
    s_.runner.runForString(probeScript(target.applicationName, target.isChromeFamily),
                           lifetime_.guard([then = std::move(then)](const std::optional<QString>& answer) {
                               then(answer.value_or(QString()));
                           }));
}

void BrowserScriptAccess::flipSwitch(const BrowserTarget& target) {
    if (!s_.accessibility.requestTrust()) {
        setOutcome({Kind::needsAccessibility, {}});
        return;
    }
    const QString& name = target.applicationName;
    const QStringList path = menuPath(target.isChromeFamily);
    // No value means that the menu item was not found; otherwise the value is its check mark.
    const auto checked = s_.accessibility.menuItemChecked(target.bundleIdentifier, path);
    if (!checked) {
        if (target.isChromeFamily)
            setOutcome({Kind::failed, QStringLiteral("Could not find View \u2192 Developer \u2192 Allow JavaScript from "
                                                     "Apple Events in ") + name + QLatin1Char('.')});
        else
            setOutcome({Kind::needsSafariDevelopMenu, {}});
        return;
    }
    // Pressing a checked item would switch it off, so a browser that refuses scripts despite the
    // mark is only reported.
    if (*checked) {
        setOutcome({Kind::failed,
                    name + QStringLiteral(" says it is on, but it is still refusing scripts. Try quitting and reopening it.")});
        return;
    }
    if (const int error = s_.accessibility.pressMenuItem(target.bundleIdentifier, path); error != 0) {
        setOutcome({Kind::failed, QStringLiteral("The system refused the click (error ") + QString::number(error) +
                                      QStringLiteral("). Check the desktop's accessibility settings.")});
        return;
    }
    // The lambdas copy target, since the caller's reference may be gone when the timer fires. The
    // wait gives the browser time to apply the switch before it is tested.
    reprobe_ = s_.queue.after(reprobeDelay, [this, target] {
        probe(target, [this, target](const QString& answer) {
            // Only a real answer counts as turned on; "nowindows" ends in the failed branch too.
            if (answer == QLatin1String("ok")) {
                setOutcome({Kind::turnedOn, target.applicationName});
                if (s_.refreshMedia) s_.refreshMedia();
            } else {
                setOutcome({Kind::failed, QStringLiteral("The switch was clicked in ") + target.applicationName +
                                              QStringLiteral(" but scripts are still refused. Reload the tab and try again.")});
            }
        });
    });
}

} // namespace tw
