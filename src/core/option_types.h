#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tw {

// Each stored multiple-choice value is its case's display text. The texts are
// the stored-data format and the picker labels at once: never change them.
template <typename E> struct OptionTexts;

#define TW_OPTION_TEXTS(Type, ...)                                                                       \
    template <> struct OptionTexts<Type> {                                                               \
        static constexpr std::pair<Type, const char*> table[] = {__VA_ARGS__};                           \
    };

template <typename E> QString rawValue(E value) {
    for (const auto& [option, text] : OptionTexts<E>::table)
        if (option == value) return QString::fromUtf8(text);
    return {};
}

// Exact, case-sensitive match; no trimming.
template <typename E> std::optional<E> optionFromRaw(QStringView text) {
    for (const auto& [option, text2] : OptionTexts<E>::table)
        if (text == QString::fromUtf8(text2)) return option;
    return std::nullopt;
}

template <typename E> std::vector<E> allCases() {
    std::vector<E> cases;
    for (const auto& entry : OptionTexts<E>::table) cases.push_back(entry.first);
    return cases;
}

enum class WindowHeightMode { matchMenuBar, matchRealNotchSize, custom };
TW_OPTION_TEXTS(WindowHeightMode, {WindowHeightMode::matchMenuBar, "Match menubar height"},
                {WindowHeightMode::matchRealNotchSize, "Match real notch size"},
                {WindowHeightMode::custom, "Custom height"})

enum class HideNotchOption { always, nowPlayingOnly, never };
TW_OPTION_TEXTS(HideNotchOption, {HideNotchOption::always, "Always"},
                {HideNotchOption::nowPlayingOnly, "Only while playing media"}, {HideNotchOption::never, "Never"})

enum class ClosedMediaDisplay { mediaOnly, mediaAndWidgets, widgetsOnly };
TW_OPTION_TEXTS(ClosedMediaDisplay, {ClosedMediaDisplay::mediaOnly, "Only the media"},
                {ClosedMediaDisplay::mediaAndWidgets, "Media and widgets"},
                {ClosedMediaDisplay::widgetsOnly, "Only widgets"})

enum class SneakPeekStyle { standard, inline_ };
TW_OPTION_TEXTS(SneakPeekStyle, {SneakPeekStyle::standard, "Default"}, {SneakPeekStyle::inline_, "Inline"})

enum class SliderColorEnum { white, albumArt, accent };
TW_OPTION_TEXTS(SliderColorEnum, {SliderColorEnum::white, "White"}, {SliderColorEnum::albumArt, "Match album art"},
                {SliderColorEnum::accent, "Accent color"})

enum class BorderColorSource { white, accent, albumArt };
TW_OPTION_TEXTS(BorderColorSource, {BorderColorSource::white, "White"}, {BorderColorSource::accent, "Accent colour"},
                {BorderColorSource::albumArt, "Match album art"})

enum class MirrorShapeEnum { circle, rectangle };
TW_OPTION_TEXTS(MirrorShapeEnum, {MirrorShapeEnum::circle, "Circle"}, {MirrorShapeEnum::rectangle, "Rectangle"})

// The menu bar item's symbol and its live text.
enum class MenuBarGlyph { notch, sparkle, circle, bolt, none };
TW_OPTION_TEXTS(MenuBarGlyph, {MenuBarGlyph::notch, "Notch"}, {MenuBarGlyph::sparkle, "Sparkle"},
                {MenuBarGlyph::circle, "Circle"}, {MenuBarGlyph::bolt, "Bolt"}, {MenuBarGlyph::none, "No icon"})

enum class MenuBarReadout { nothing, nowPlaying, battery, focusTimer, nextEvent, shelfCount };
TW_OPTION_TEXTS(MenuBarReadout, {MenuBarReadout::nothing, "Nothing"}, {MenuBarReadout::nowPlaying, "Now playing"},
                {MenuBarReadout::battery, "Battery"}, {MenuBarReadout::focusTimer, "Focus countdown"},
                {MenuBarReadout::nextEvent, "Next event"}, {MenuBarReadout::shelfCount, "Shelf items"})

// The case order is also the fallback order of source selection.
enum class MediaControllerType { nowPlaying, appleMusic, spotify, browser };
TW_OPTION_TEXTS(MediaControllerType, {MediaControllerType::nowPlaying, "Now Playing"},
                {MediaControllerType::appleMusic, "Apple Music"}, {MediaControllerType::spotify, "Spotify"},
                {MediaControllerType::browser, "Browser"})

// The widget kinds that can stand beside the camera in the collapsed notch.
enum class NotchWidget { battery, clock, date, focusTimer, nextEvent, nowPlaying, cpu, memory, disk, weather, wifi, moonPhase };
TW_OPTION_TEXTS(NotchWidget, {NotchWidget::battery, "Battery"}, {NotchWidget::clock, "Clock"},
                {NotchWidget::date, "Date"}, {NotchWidget::focusTimer, "Focus timer"},
                {NotchWidget::nextEvent, "Next event"}, {NotchWidget::nowPlaying, "Now playing"},
                {NotchWidget::cpu, "CPU"}, {NotchWidget::memory, "Memory"}, {NotchWidget::disk, "Disk"},
                {NotchWidget::weather, "Weather"}, {NotchWidget::wifi, "Wi-Fi"},
                {NotchWidget::moonPhase, "Moon phase"})

enum class WidgetAction { nextEvent, nowPlaying, focusTimer, wifi };

// What a click on a widget aims at: a settings pane or an application, named
// as on the desktop the design came from (`programFor` gives their
// stand-ins here), or an action inside the notch.
struct WidgetClickTarget {
    struct SettingsPane { QString identifier; bool operator==(const SettingsPane&) const = default; };
    struct Application { QString bundleIdentifier; bool operator==(const Application&) const = default; };
    struct InNotch { WidgetAction action; bool operator==(const InNotch&) const = default; };
    std::variant<SettingsPane, Application, InNotch> target;
    bool operator==(const WidgetClickTarget&) const = default;
};

QString symbol(NotchWidget widget);
// None: the widget takes no clicks.
std::optional<WidgetClickTarget> clickTarget(NotchWidget widget);
// Width assumed for a widget before its row has been measured.
double estimatedWidth(NotchWidget widget);

enum class NotchSide { leading, trailing };

enum class AccentPreset { system, blue, indigo, purple, pink, red, orange, yellow, green, mint, teal, cyan, brown, graphite };
TW_OPTION_TEXTS(AccentPreset, {AccentPreset::system, "System"}, {AccentPreset::blue, "Blue"},
                {AccentPreset::indigo, "Indigo"}, {AccentPreset::purple, "Purple"}, {AccentPreset::pink, "Pink"},
                {AccentPreset::red, "Red"}, {AccentPreset::orange, "Orange"}, {AccentPreset::yellow, "Yellow"},
                {AccentPreset::green, "Green"}, {AccentPreset::mint, "Mint"}, {AccentPreset::teal, "Teal"},
                {AccentPreset::cyan, "Cyan"}, {AccentPreset::brown, "Brown"}, {AccentPreset::graphite, "Graphite"})

QColor accentPresetColor(AccentPreset preset);
// The desktop's accent colour: the palette's highlight.
QColor systemAccentColor();

#undef TW_OPTION_TEXTS

} // namespace tw
