/*
 * Prints a recorded announcement as one readable phrase, such as "sneak peek music 1", with the
 * icon and duration added only when present.
 */
#include "support/recording_notches.h"

namespace tw::test {

namespace {
const char* typeName(SneakContentType type) {
    switch (type) {
    case SneakContentType::music: return "music";
    case SneakContentType::battery: return "battery";
    case SneakContentType::download: return "download";
    case SneakContentType::focus: return "focus";
    case SneakContentType::screenshot: return "screenshot";
    case SneakContentType::bluetooth: return "bluetooth";
    case SneakContentType::hud: return "hud";
    case SneakContentType::openFailure: return "openFailure";
    case SneakContentType::none: return "none";
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new type lacks its case.
    return "?";
}
} // namespace

std::ostream& operator<<(std::ostream& out, const ShownAnnouncement& shown) {
    out << (shown.kind == ShownAnnouncement::sneakPeek ? "sneak peek " : "expanding view ") << typeName(shown.type)
        << " " << shown.value;
    if (!shown.icon.isEmpty()) out << " \"" << shown.icon.toStdString() << "\"";
    // Tests whether a duration is present, not its size: zero still prints "for 0 s".
    if (shown.duration) out << " for " << *shown.duration << " s";
    return out;
}

} // namespace tw::test
