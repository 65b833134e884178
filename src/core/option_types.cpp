/*
 * Gives each widget kind its symbol name, click target and assumed width, and each accent preset
 * its colour. The widget getters share one table, filled on first use from a switch and indexed by
 * the enum's numeric value. Accent presets are fixed colours apart from the system one, which is
 * read from the palette on each call.
 */
#include "core/option_types.h"

#include <QGuiApplication>
#include <QPalette>

namespace tw {

namespace {
struct WidgetFacts {
    const char* symbol;
    std::optional<WidgetClickTarget> target;
    double width;
};

// The switch has no default case, so a compiler that warns about unhandled enum values can point
// out a widget added without facts. The return after it covers a value outside the enum.
WidgetFacts factsOf(NotchWidget widget) {
    using T = WidgetClickTarget;
    const auto pane = [](const char* id) { return T{T::SettingsPane{QString::fromUtf8(id)}}; };
    const auto app = [](const char* id) { return T{T::Application{QString::fromUtf8(id)}}; };
    const auto action = [](WidgetAction a) { return T{T::InNotch{a}}; };
    switch (widget) {
    case NotchWidget::battery: return {"battery.75", pane("com.apple.Battery-Settings.extension"), 56};
    case NotchWidget::clock: return {"clock", app("com.apple.iCal"), 54};
    case NotchWidget::date: return {"calendar", app("com.apple.iCal"), 82};
    case NotchWidget::focusTimer: return {"cup.and.saucer", action(WidgetAction::focusTimer), 54};
    case NotchWidget::nextEvent: return {"calendar.badge.clock", action(WidgetAction::nextEvent), 132};
    case NotchWidget::nowPlaying: return {"music.note", action(WidgetAction::nowPlaying), 132};
    case NotchWidget::cpu: return {"cpu", app("com.apple.ActivityMonitor"), 56};
    case NotchWidget::memory: return {"memorychip", app("com.apple.ActivityMonitor"), 56};
    case NotchWidget::disk: return {"internaldrive", app("com.apple.Finder"), 56};
    case NotchWidget::weather: return {"cloud.sun", app("com.apple.weather"), 56};
    case NotchWidget::wifi: return {"wifi", action(WidgetAction::wifi), 82};
    // No target here means that clickTarget returns none and the widget takes no clicks.
    case NotchWidget::moonPhase: return {"moonphase.waxing.crescent", std::nullopt, 54};
    }
    return {"questionmark", std::nullopt, 54};
}

const WidgetFacts& facts(NotchWidget widget) {
    static const std::vector<WidgetFacts> table = [] {
        std::vector<WidgetFacts> all;
        // Only the count of option texts is used, not their order. The enum must therefore number
        // its cases from zero without gaps and have one text for each: battery is entry 0 and
        // moonPhase entry 11. A widget without a text would make the table too short for the
        // unchecked index below.
        for (size_t i = 0; i < allCases<NotchWidget>().size(); ++i) all.push_back(factsOf(NotchWidget(i)));
        return all;
    }();
    return table[size_t(widget)];
}
} // namespace

QString symbol(NotchWidget widget) { return QString::fromUtf8(facts(widget).symbol); }
std::optional<WidgetClickTarget> clickTarget(NotchWidget widget) { return facts(widget).target; }
double estimatedWidth(NotchWidget widget) { return facts(widget).width; }

QColor systemAccentColor() {
    // The cast gives null when there is no application object or only a QCoreApplication, as in a
    // program without a GUI; a default-built palette then supplies the colour.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight);
    return QPalette().color(QPalette::Highlight);
}

QColor accentPresetColor(AccentPreset preset) {
    // The standard system colours of the desktop the design came from.
    switch (preset) {
    // Asked again on each call, so the result follows a change of the application palette.
    case AccentPreset::system: return systemAccentColor();
    case AccentPreset::blue: return QColor(0, 122, 255);
    case AccentPreset::indigo: return QColor(88, 86, 214);
    case AccentPreset::purple: return QColor(175, 82, 222);
    case AccentPreset::pink: return QColor(255, 45, 85);
    case AccentPreset::red: return QColor(255, 59, 48);
    case AccentPreset::orange: return QColor(255, 149, 0);
    case AccentPreset::yellow: return QColor(255, 204, 0);
    case AccentPreset::green: return QColor(40, 205, 65);
    case AccentPreset::mint: return QColor(0, 199, 190);
    case AccentPreset::teal: return QColor(48, 176, 199);
    case AccentPreset::cyan: return QColor(50, 173, 230);
    case AccentPreset::brown: return QColor(162, 132, 94);
    // A neutral grey, about 158 of 255 in each component.
    case AccentPreset::graphite: return QColor::fromRgbF(0.62f, 0.62f, 0.62f, 1.0f);
    }
    return systemAccentColor();
}

} // namespace tw
