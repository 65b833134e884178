#pragma once

#include "core/option_types.h"

#include <QStringList>
#include <limits>

namespace tw {

// The extra notification a setter posts after "tarnwick.settingsChanged".
enum class Notice { none, geometry, media };

template <typename T> struct SettingKey {
    const char* name;
    T fallback;
    Notice notice = Notice::none;
    QString key() const { return QString::fromUtf8(name); }
};

// A number reads clamped to its range, so a value edited in by hand cannot
// break the layout or the timers. A slider offers this range as it stands; a
// picker's choices reach up to its highest.
template <typename T> struct NumberKey {
    const char* name;
    T fallback;
    Notice notice = Notice::none;
    T lowest = std::numeric_limits<T>::lowest();
    T highest = std::numeric_limits<T>::max();
    QString key() const { return QString::fromUtf8(name); }
};

using BoolKey = SettingKey<bool>;
using DoubleKey = NumberKey<double>;
using IntKey = NumberKey<qint64>;
using StringKey = SettingKey<const char*>;
template <typename E> using OptionKey = SettingKey<E>;
using WidgetListKey = SettingKey<std::initializer_list<NotchWidget>>;
// String lists read as [] when absent (the blocklist has its own default).
struct StringListKey { const char* name; QString key() const { return QString::fromUtf8(name); } };
// Colours default to a computed colour, so the key holds only the name.
enum class ColorDefault { systemAccent, standardBlue };
struct ColorKey { const char* name; ColorDefault fallback; QString key() const { return QString::fromUtf8(name); } };
// Binary data (the saved themes' JSON), and lists of data items (bookmarks).
struct DataKey { const char* name; QString key() const { return QString::fromUtf8(name); } };
struct DataListKey { const char* name; QString key() const { return QString::fromUtf8(name); } };
// Kept in the store but read by nothing: only taken over and reset.
struct UnreadKey { const char* name; QString key() const { return QString::fromUtf8(name); } };

// The settings the store manages as a whole (take-over and reset), in their
// order: X(key type, typed property, stored key, default and the rest). Each
// typed key below is declared from this one table, so none can be left out of
// the reset.
#define TW_MANAGED_SETTINGS(X) \
    X(BoolKey, menubarIcon, "menubarIcon", true) \
    X(BoolKey, showOnAllDisplays, "showOnAllDisplays", false, G) \
    X(BoolKey, automaticallySwitchDisplay, "automaticallySwitchDisplay", true, G) \
    X(StringKey, preferredScreenName, "preferredScreenName", "", G) \
    X(BoolKey, launchAtLogin, "launchAtLogin", false) \
    X(BoolKey, openNotchOnHover, "openNotchOnHover", true) \
    X(DoubleKey, minimumHoverDuration, "minimumHoverDuration", 0.05, N, 0, 1) \
    X(BoolKey, enableHaptics, "enableHaptics", true) \
    X(BoolKey, extendHoverArea, "extendHoverArea", false, G) \
    X(OptionKey<WindowHeightMode>, notchHeightMode, "notchHeightMode", WindowHeightMode::matchRealNotchSize, G) \
    X(OptionKey<WindowHeightMode>, nonNotchHeightMode, "nonNotchHeightMode", WindowHeightMode::matchMenuBar, G) \
    X(DoubleKey, notchHeight, "notchHeight", 32, G, 20, 60) \
    X(DoubleKey, nonNotchHeight, "nonNotchHeight", 32, G, 20, 60) \
    X(DoubleKey, notchWidthPadding, "notchWidthPadding", 0, G, -10, 20) \
    X(BoolKey, showOnLockScreen, "showOnLockScreen", false) \
    X(BoolKey, hideFromScreenRecording, "hideFromScreenRecording", false, G) \
    X(UnreadKey, showEmojis, "showEmojis") \
    X(BoolKey, showMirror, "showMirror", false) \
    X(OptionKey<MirrorShapeEnum>, mirrorShape, "mirrorShape", MirrorShapeEnum::rectangle) \
    X(BoolKey, settingsIconInNotch, "settingsIconInNotch", true) \
    X(BoolKey, enableShadow, "enableShadow", false) \
    X(BoolKey, cornerRadiusScaling, "cornerRadiusScaling", true) \
    X(UnreadKey, showNotHumanFace, "showNotHumanFace") \
    X(BoolKey, tileShowLabels, "tileShowLabels", false) \
    X(BoolKey, showCalendar, "showCalendar", true) \
    X(OptionKey<SliderColorEnum>, sliderColor, "sliderColor", SliderColorEnum::white) \
    X(BoolKey, playerColorTinting, "playerColorTinting", true) \
    X(BoolKey, useMusicVisualizer, "useMusicVisualizer", true) \
    X(BoolKey, useCustomAccentColor, "useCustomAccentColor", false) \
    X(ColorKey, customAccentColor, "customAccentColorData", ColorDefault::systemAccent) \
    X(BoolKey, enableGestures, "enableGestures", true) \
    X(BoolKey, closeGestureEnabled, "closeGestureEnabled", true) \
    X(DoubleKey, gestureSensitivity, "gestureSensitivity", 200, N, 50, 400) \
    X(OptionKey<MediaControllerType>, mediaController, "mediaController", MediaControllerType::browser, M) \
    X(BoolKey, coloredSpectrogram, "coloredSpectrogram", true) \
    X(BoolKey, enableSneakPeek, "enableSneakPeek", true) \
    X(OptionKey<SneakPeekStyle>, sneakPeekStyle, "sneakPeekStyles", SneakPeekStyle::standard) \
    X(DoubleKey, waitInterval, "waitInterval", 3, N, 1, 10) \
    X(BoolKey, showShuffleAndRepeat, "showShuffleAndRepeat", true) \
    X(OptionKey<HideNotchOption>, hideNotchOption, "hideNotchOption", HideNotchOption::nowPlayingOnly) \
    X(BoolKey, showPowerStatusNotifications, "showPowerStatusNotifications", true) \
    X(BoolKey, showBatteryIndicator, "showBatteryIndicator", true) \
    X(BoolKey, showBatteryPercentage, "showBatteryPercentage", true) \
    X(BoolKey, showPowerStatusIcons, "showPowerStatusIcons", true) \
    X(UnreadKey, enableDownloadListener, "enableDownloadListener") \
    X(UnreadKey, selectedDownloadIndicatorStyle, "selectedDownloadIndicatorStyle") \
    X(UnreadKey, selectedDownloadIconStyle, "selectedDownloadIconStyle") \
    X(BoolKey, shelfEnabled, "quillfenShelf", true) \
    X(BoolKey, openShelfByDefault, "openShelfByDefault", true) \
    X(BoolKey, copyOnDrag, "copyOnDrag", true) \
    X(BoolKey, autoRemoveShelfItems, "autoRemoveShelfItems", false) \
    X(BoolKey, expandedDragDetection, "expandedDragDetection", true) \
    X(StringListKey, selectedCalendarIdentifiers, "selectedCalendarIdentifiers") \
    X(BoolKey, hideAllDayEvents, "hideAllDayEvents", false) \
    X(BoolKey, showFullEventTitles, "showFullEventTitles", false) \
    X(BoolKey, showReminders, "showReminders", true) \
    X(BoolKey, hideCompletedReminders, "hideCompletedReminders", true) \
    X(ColorKey, notchTintColor, "notchTintColorData", ColorDefault::standardBlue) \
    X(DoubleKey, notchTintIntensity, "notchTintIntensity", 0, N, 0, 1) \
    X(OptionKey<SliderColorEnum>, spectrumColor, "spectrumColor", SliderColorEnum::albumArt) \
    /* Lengths below a minute count as one; a length the pickers do not offer is still used. */ \
    X(IntKey, focusDefaultMinutes, "focusDefaultMinutes", 25, N, 1, 90) \
    /* Reads as Settings::defaultBlocklist() when absent. */ \
    X(StringListKey, focusBlocklist, "focusBlocklist") \
    X(BoolKey, focusBlockWebsites, "focusBlockWebsites", true) \
    X(BoolKey, idleWidgetsEnabled, "idleWidgetsEnabled", true) \
    X(WidgetListKey, idleLeftWidgets, "idleLeftWidgets", {NotchWidget::clock}) \
    X(WidgetListKey, idleRightWidgets, "idleRightWidgets", {NotchWidget::battery}) \
    X(OptionKey<ClosedMediaDisplay>, closedMediaDisplay, "closedMediaDisplay", ClosedMediaDisplay::mediaAndWidgets) \
    X(BoolKey, focusPomodoro, "focusPomodoro", false) \
    X(IntKey, focusBreakMinutes, "focusBreakMinutes", 5, N, 1, 15) \
    X(StringListKey, focusBlockedApps, "focusBlockedApps") \
    X(StringKey, focusStartShortcut, "focusStartShortcut", "") \
    X(StringKey, focusEndShortcut, "focusEndShortcut", "") \
    X(IntKey, focusSessionsCompleted, "focusSessionsCompleted", 0) \
    X(IntKey, focusMinutesTotal, "focusMinutesTotal", 0) \
    X(BoolKey, catchDownloads, "catchDownloads", true) \
    X(BoolKey, downloadsToShelf, "downloadsToShelf", true) \
    X(IntKey, shelfExpiryHours, "shelfExpiryHours", 0, N, 0, 168) \
    X(StringListKey, shelfFolderTargets, "shelfFolderTargets") \
    X(StringListKey, clipboardPinned, "clipboardPinned") \
    X(DataKey, savedThemes, "themes") \
    X(StringKey, activeThemeName, "activeThemeName", "") \
    X(IntKey, gameHighScore, "gameHighScore", 0) \
    X(BoolKey, showGame, "showGame", true) \
    X(BoolKey, catchScreenshots, "catchScreenshots", true) \
    X(BoolKey, catchScreenRecordings, "catchScreenRecordings", true) \
    X(BoolKey, clipboardHistoryEnabled, "clipboardHistoryEnabled", true) \
    /* A limit below one keeps one entry. */ \
    X(IntKey, clipboardHistoryLimit, "clipboardHistoryLimit", 50, N, 1, 100) \
    X(BoolKey, bluetoothActivity, "bluetoothActivity", true) \
    X(BoolKey, focusShowInClosedNotch, "focusShowInClosedNotch", true) \
    X(BoolKey, focusPauseMusic, "focusPauseMusic", false) \
    X(BoolKey, showPageAccessHint, "showPageAccessHint", true) \
    X(BoolKey, notchBorderEnabled, "notchBorderEnabled", false) \
    X(DoubleKey, notchBorderWidth, "notchBorderWidth", 1, N, 0.5, 3) \
    X(DoubleKey, notchBorderOpacity, "notchBorderOpacity", 0.08, N, 0.05, 1) \
    X(OptionKey<BorderColorSource>, notchBorderColorSource, "notchBorderColorSource", BorderColorSource::white) \
    X(BoolKey, notchBorderWhenClosed, "notchBorderWhenClosed", false) \
    X(OptionKey<MenuBarGlyph>, menubarGlyph, "menubarGlyph", MenuBarGlyph::notch) \
    X(OptionKey<MenuBarReadout>, menubarReadout, "menubarReadout", MenuBarReadout::nothing) \
    X(IntKey, menubarReadoutLength, "menubarReadoutLength", 24, N, 8, 60) \
    X(BoolKey, hudEnabled, "hudEnabled", true) \
    X(BoolKey, hudShowsVolume, "hudShowsVolume", true) \
    X(BoolKey, hudShowsBrightness, "hudShowsBrightness", true) \
    X(BoolKey, hudShowsBacklight, "hudShowsBacklight", true)

// Every setting, named as its typed property; the text is the stored key.
namespace key {
constexpr Notice G = Notice::geometry;
constexpr Notice M = Notice::media;
constexpr Notice N = Notice::none;

#define TW_DECLARE_SETTING(Type, property, ...) constexpr Type property{__VA_ARGS__};
TW_MANAGED_SETTINGS(TW_DECLARE_SETTING)
#undef TW_DECLARE_SETTING

// Outside the managed list: neither taken over nor reset.
constexpr BoolKey showSampleAgenda{"showSampleAgenda", false};
constexpr BoolKey hasCompletedOnboarding{"hasCompletedOnboarding", false};
constexpr BoolKey didMigrateFromQuillfen{"didMigrateFromQuillfen", false};
// Written by their owners straight on the store, without notifications.
constexpr DataListKey shelfBookmarks{"shelfBookmarks"};
constexpr StringListKey clipboardTextHistory{"clipboardTextHistory"};
} // namespace key

// Calls `visit` with each managed key, in the table's order.
template <typename Visit> void forEachManagedSetting(Visit&& visit) {
#define TW_VISIT_SETTING(Type, property, ...) visit(key::property);
    TW_MANAGED_SETTINGS(TW_VISIT_SETTING)
#undef TW_VISIT_SETTING
}

// The stored keys of the managed settings, in order.
const QStringList& allSettingsKeys();

} // namespace tw
