/*
 * Takes media keys from the desktop, applies each press to the volume, display or keyboard
 * brightness, and shows the new level on the notches. install() grabs the keys that servableKeys()
 * allows, onKey() turns a press into a level change, and present() publishes the result and starts
 * the hide timer. follow() compares asked_ with the currently servable keys and grabs again only
 * on a difference. A kind the device refuses goes into givenBack_, which keeps its keys out of the
 * grab until start() or a settings change clears it.
 */
#include "monitors/hud_manager.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"

#include <algorithm>

namespace tw {
namespace {

// A level above the normal volume (the desktop allows 150 %) is kept by a
// raise and stepped down from where it is.
double clampLevel(double level, double ceiling = 1.0) {
    // With a step of 0.1, a volume of 1.2 stays at 1.2 on a raise, because its own level is the
    // ceiling, and goes to 1.1 on a lowering. From 0.95 a raise stops at 1.0, the lowest ceiling
    // there is.
    if (level <= 0) level = 0;
    return std::min(level, std::max(ceiling, 1.0));
}

bool isHudKey(const QString& key) { return key.startsWith(QLatin1String("hud")); }

void log(const QString& message) { DiagnosticLog::write(QStringLiteral("hud"), message); }

} // namespace

HUDManager::HUDManager(Services services) : s_(services) {
    s_.keys.setHandler([this](MediaKey key, bool fine) { onKey(key, fine); });
    s_.keys.setKeymapHandler([this] {
        // Installs directly: the servable keys may be unchanged after a new keymap, and follow()
        // would then return without grabbing.
        if (wanted_ && s_.settings.get(key::hudEnabled)) install();
    });
    s_.audio.setChangeHandler([this] { follow(); });
    // A refusal that comes after the level was shown: the port has put the
    // real level back, so the next step starts from it.
    s_.audio.setFailureHandler([this] { refused(Kind::volume, hud_text::audioRefused); });
    s_.backlight.setChangeHandler([this] { follow(); });
    s_.backlight.setFailureHandler([this](Backlight::Level level) {
        if (level == Backlight::Level::display) refused(Kind::brightness, hud_text::displayRefused);
        else refused(Kind::keyboardBacklight, hud_text::keyboardRefused);
    });
    settingsWatch_ = s_.settings.notifications().observe(notice::settingsChanged, [this](const Notification& n) {
        if (n.key && !isHudKey(*n.key)) return;
        // A change of the settings is the user's cue to try refused levels again.
        givenBack_.clear();
        follow();
    });
}

HUDManager::~HUDManager() {
    // The handlers capture this, so they are cleared before the object goes away.
    s_.keys.setHandler(nullptr);
    s_.keys.setKeymapHandler(nullptr);
    s_.audio.setChangeHandler(nullptr);
    s_.audio.setFailureHandler(nullptr);
    s_.backlight.setChangeHandler(nullptr);
    s_.backlight.setFailureHandler(nullptr);
    if (isIntercepting_) s_.keys.release();
}

void HUDManager::start() {
    // With the setting off this also clears wanted_, so switching it on later needs another
    // start(). If it goes off after a start, wanted_ stays set and follow() can grab again once it
    // is back.
    if (!s_.settings.get(key::hudEnabled)) {
        stop();
        return;
    }
    // X11 grabs need no accessibility trust.
    wanted_ = true;
    // Returns only when nothing is left to gain. A left-out key, a level given back or an error
    // makes a repeated start() a fresh try.
    if (isIntercepting_ && keysLeftOut_.empty() && givenBack_.empty() && !lastError_) return;
    givenBack_.clear();
    install();
}

void HUDManager::stop() {
    wanted_ = false;
    releaseGrabs();
}

void HUDManager::releaseGrabs() {
    if (isIntercepting_) s_.keys.release();
    isIntercepting_ = false;
    // An emptied asked_ is what lets follow() see a difference and grab again once the setting is
    // back on.
    asked_.clear();
    keysLeftOut_.clear();
    retryLeftOut_.cancel();
    emit changed();
}

void HUDManager::install() {
    if (s_.keys.isWaylandSession()) {
        if (lastError_ != hud_text::wayland) log(QStringLiteral("event tap unavailable: a Wayland session"));
        if (isIntercepting_) s_.keys.release();
        isIntercepting_ = false;
        keysLeftOut_.clear();
        retryLeftOut_.cancel();
        lastError_ = hud_text::wayland;
        emit changed();
        return;
    }
    asked_ = servableKeys();
    const std::set<MediaKey> refused = s_.keys.grab(asked_);
    // True when at least one key was granted: 2 of 5 refused still intercepts, 5 of 5 doesn't. An
    // empty request gives 0 < 0, which is false, and is told apart from a refusal below.
    const bool wasIntercepting = std::exchange(isIntercepting_, refused.size() < asked_.size());
    // Logged once per change of state, not on every retry.
    if (!refused.empty() && refused != keysLeftOut_)
        log(isIntercepting_ ? QStringLiteral("event tap refused for ") + keyNames(refused)
                            : QStringLiteral("event tap refused"));
    keysLeftOut_ = refused;
    retryLeftOutLater();
    // A level refused earlier keeps its text until it is tried again.
    if (isIntercepting_) {
        if (givenBack_.empty()) lastError_.reset();
        if (!wasIntercepting) log(QStringLiteral("intercepting media keys"));
    } else if (!refused.empty()) {
        lastError_ = hud_text::refused;
    } else if (givenBack_.empty()) {
        // Nothing was asked for and nothing refused: either a level can be read but its setting is
        // off, or none can be read.
        const bool anyReadable = s_.audio.volume() || s_.backlight.displayBrightness() ||
                                 s_.backlight.keyboardBrightness();
        lastError_ = anyReadable ? hud_text::allSwitchedOff : hud_text::nothingReadable;
    }
    emit changed();
}

// Armed only while a key is left out; each try arms the next.
void HUDManager::retryLeftOutLater() {
    if (keysLeftOut_.empty()) {
        retryLeftOut_.cancel();
        return;
    }
    // A running timer is kept, so frequent installs can't push the retry back.
    if (retryLeftOut_.isPending()) return;
    retryLeftOut_ = s_.queue.after(retryLeftOutAfter, [this] {
        if (wanted_ && s_.settings.get(key::hudEnabled)) install();
    });
}

// A grab cannot hand a key on, so the grabbed set is redone whenever a gate
// or a level's availability changes.
void HUDManager::follow() {
    if (!wanted_) return;
    if (!s_.settings.get(key::hudEnabled)) {
        if (isIntercepting_ || !asked_.empty()) releaseGrabs();
        return;
    }
    // A level that only moved changes no grab; regrabbing is a round trip to
    // the X server for every volume change.
    if (servableKeys() == asked_) {
        emit changed();
        return;
    }
    install();
}

std::set<MediaKey> HUDManager::keysOf(Kind kind) {
    switch (kind) {
    case Kind::volume: return {MediaKey::volumeUp, MediaKey::volumeDown, MediaKey::mute};
    case Kind::brightness: return {MediaKey::brightnessUp, MediaKey::brightnessDown};
    case Kind::keyboardBacklight: return {MediaKey::keyboardUp, MediaKey::keyboardDown};
    }
    return {};
}

// A kind counts when its level is readable, its setting is on and it hasn't been given back. With
// volume readable and on and both other levels unreadable, the result is the three volume keys.
std::set<MediaKey> HUDManager::servableKeys() const {
    std::set<MediaKey> keys;
    const auto add = [&](Kind kind, bool servable) {
        if (servable && gate(kind) && !givenBack_.count(kind)) keys.merge(keysOf(kind));
    };
    add(Kind::volume, s_.audio.volume().has_value());
    add(Kind::brightness, s_.backlight.displayBrightness().has_value());
    add(Kind::keyboardBacklight, s_.backlight.keyboardBrightness().has_value());
    return keys;
}

std::set<MediaKey> HUDManager::keysGivenBack() const {
    std::set<MediaKey> keys;
    for (Kind kind : givenBack_) keys.merge(keysOf(kind));
    return keys;
}

std::set<MediaKey> HUDManager::keysTaken() const {
    if (!isIntercepting_) return {};
    std::set<MediaKey> keys;
    for (MediaKey key : asked_)
        if (!keysLeftOut_.count(key)) keys.insert(key);
    return keys;
}

bool HUDManager::gate(Kind kind) const {
    switch (kind) {
    case Kind::volume: return s_.settings.get(key::hudShowsVolume);
    case Kind::brightness: return s_.settings.get(key::hudShowsBrightness);
    case Kind::keyboardBacklight: return s_.settings.get(key::hudShowsBacklight);
    }
    return false;
}

// The setting and the gates are read again for each press, since one can arrive before the grab
// has been redone. Mute ignores the fine step.
void HUDManager::onKey(MediaKey key, bool fine) {
    if (!s_.settings.get(key::hudEnabled)) return;
    // A press the server sent before the key went back to the desktop.
    for (Kind kind : givenBack_)
        if (keysOf(kind).count(key)) return;
    const double delta = fine ? fineStep : step;
    switch (key) {
    case MediaKey::volumeUp:
    case MediaKey::volumeDown:
    case MediaKey::mute:
        if (!gate(Kind::volume)) return;
        if (key == MediaKey::mute) toggleMute();
        else adjustVolume(key == MediaKey::volumeUp ? delta : -delta);
        return;
    case MediaKey::brightnessUp:
    case MediaKey::brightnessDown:
        if (gate(Kind::brightness)) adjustBrightness(key == MediaKey::brightnessUp ? delta : -delta);
        return;
    case MediaKey::keyboardUp:
    case MediaKey::keyboardDown:
        if (gate(Kind::keyboardBacklight)) adjustBacklight(key == MediaKey::keyboardUp ? delta : -delta);
        return;
    }
}

// For a read or write that fails at once: the keys stay grabbed and the next press tries again.
// refused() handles a later refusal and gives them back.
void HUDManager::fail(const QString& text) {
    lastError_ = text;
    emit changed();
}

// The device took a change and then refused it: its keys go back to the
// desktop, whose own handling may be allowed what we were not, and a level
// still showing becomes the one the device has.
void HUDManager::refused(Kind kind, const QString& text) {
    // Must come before install(), which leaves out the kinds in this set and, while it isn't
    // empty, doesn't clear lastError_. The text is logged only when the kind is newly added.
    if (givenBack_.insert(kind).second) log(text);
    lastError_ = text;
    if (wanted_ && s_.settings.get(key::hudEnabled)) install();
    // present() would bring up a panel for a level that isn't on show, so such a kind only
    // signals.
    if (showing_ != kind) {
        emit changed();
        return;
    }
    switch (kind) {
    case Kind::volume:
        if (const auto volume = s_.audio.volume()) present(kind, *volume, s_.audio.muted() == true);
        break;
    case Kind::brightness:
        if (const auto level = s_.backlight.displayBrightness()) present(kind, *level, false);
        break;
    case Kind::keyboardBacklight:
        if (const auto level = s_.backlight.keyboardBrightness()) present(kind, *level, false);
        break;
    }
    emit changed();
}

void HUDManager::toggleMute() {
    // The level is needed even for a mute, because present() publishes it along with the mute
    // state.
    const auto volume = s_.audio.volume();
    if (!volume) return fail(hud_text::noAudio);
    // An unreadable mute state counts as not muted.
    const bool mute = s_.audio.muted() != true;
    if (!s_.audio.setMuted(mute)) return fail(hud_text::audioWrite);
    present(Kind::volume, *volume, mute);
}

bool HUDManager::adjustVolume(double delta) {
    const auto volume = s_.audio.volume();
    if (!volume) {
        fail(hud_text::noAudio);
        return false;
    }
    const double level = clampLevel(*volume + delta, *volume);
    if (!s_.audio.setVolume(level)) {
        fail(hud_text::audioWrite);
        return false;
    }
    bool muted = false;
    // Any step that ends above 0 lifts the mute, a lowering included: muted at 0.5, a step down by
    // 0.1 unmutes at 0.4. The volume is written first, so sound returns at the new level. At 0 the
    // mute stays.
    if (s_.audio.muted() == true) {
        if (level > 0) {
            if (!s_.audio.setMuted(false)) {
                fail(hud_text::audioWrite);
                return false;
            }
        } else {
            muted = true;
        }
    }
    present(Kind::volume, level, muted);
    return true;
}

bool HUDManager::adjustBrightness(double delta) {
    return adjustLevel(Kind::brightness, s_.backlight.displayBrightness(), delta,
                       [this](double level) { return s_.backlight.setDisplayBrightness(level); }, hud_text::noDisplay,
                       hud_text::displayWrite);
}

bool HUDManager::adjustBacklight(double delta) {
    return adjustLevel(Kind::keyboardBacklight, s_.backlight.keyboardBrightness(), delta,
                       [this](double level) { return s_.backlight.setKeyboardBrightness(level); },
                       hud_text::noKeyboard, hud_text::keyboardWrite);
}

bool HUDManager::adjustLevel(Kind kind, std::optional<double> current, double delta,
                             const std::function<std::optional<double>(double)>& set, const QString& unreadable,
                             const QString& unwritable) {
    if (!current) {
        fail(unreadable);
        return false;
    }
    const auto level = set(clampLevel(*current + delta));
    if (!level) {
        fail(unwritable);
        return false;
    }
    // Shows what set returned, which may differ from the level asked for.
    present(kind, *level, false);
    return true;
}

QString HUDManager::keyNames(const std::set<MediaKey>& keys) {
    QStringList names;
    for (MediaKey key : keys) switch (key) {
        case MediaKey::volumeUp: names << QStringLiteral("volume up"); break;
        case MediaKey::volumeDown: names << QStringLiteral("volume down"); break;
        case MediaKey::mute: names << QStringLiteral("mute"); break;
        case MediaKey::brightnessUp: names << QStringLiteral("brightness up"); break;
        case MediaKey::brightnessDown: names << QStringLiteral("brightness down"); break;
        case MediaKey::keyboardUp: names << QStringLiteral("keyboard backlight up"); break;
        case MediaKey::keyboardDown: names << QStringLiteral("keyboard backlight down"); break;
        }
    return names.join(QStringLiteral(", "));
}

QString HUDManager::keyKindNames(const std::set<MediaKey>& keys) {
    QStringList kinds;
    const std::pair<Kind, const char*> named[] = {
        {Kind::volume, "volume"}, {Kind::brightness, "brightness"}, {Kind::keyboardBacklight, "keyboard backlight"}};
    // Goes by the table, not by the set, so the order is fixed and a kind is named once. Mute and
    // brightness up give "the volume and brightness keys"; an empty set gives an empty string.
    for (const auto& [kind, name] : named) {
        const auto ofKind = keysOf(kind);
        if (std::any_of(ofKind.begin(), ofKind.end(), [&](MediaKey key) { return keys.count(key) > 0; }))
            kinds << QString::fromUtf8(name);
    }
    if (kinds.isEmpty()) return {};
    const QString last = kinds.takeLast();
    return QStringLiteral("the ") + (kinds.isEmpty() ? last : kinds.join(QStringLiteral(", ")) + " and " + last) +
           QStringLiteral(" keys");
}

QString HUDManager::symbol(Kind kind, bool muted) {
    switch (kind) {
    case Kind::volume: return muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
    case Kind::brightness: return QStringLiteral("sun.max.fill");
    case Kind::keyboardBacklight: return QStringLiteral("keyboard.fill");
    }
    return {};
}

void HUDManager::present(Kind kind, double value, bool muted) {
    value_ = value;
    isMuted_ = muted;
    if (showing_ != kind) showing_ = kind;
    emit changed();
    const bool showsZero = kind == Kind::volume && muted;
    // The gate holds back the notch panel only; the state and changed() go out regardless. A muted
    // volume is sent as 0 there while value_ keeps the real level.
    if (gate(kind)) s_.notches.expandOnAll(SneakContentType::hud, showsZero ? 0 : value, symbol(kind, muted), showFor);
    hide_ = s_.queue.after(showFor, [this] {
        showing_.reset();
        emit changed();
    });
}

void HUDManager::dismiss() {
    // Comes before the check, so no old timer is left to hide a level shown later.
    hide_.cancel();
    if (!showing_) return;
    showing_.reset();
    emit changed();
}

} // namespace tw
