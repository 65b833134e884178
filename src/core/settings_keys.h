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

// A number reads clamped to the range its settings control offers (for a
// picker, up to its largest choice), so a value edited in by hand cannot break
// the layout or the timers.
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

// Every setting, named as its typed property; the text is the stored key.
namespace key {
constexpr Notice G = Notice::geometry;
constexpr Notice M = Notice::media;
constexpr Notice N = Notice::none;

constexpr BoolKey menubarIcon{"menubarIcon", true};
constexpr BoolKey showOnAllDisplays{"showOnAllDisplays", false, G};
constexpr BoolKey automaticallySwitchDisplay{"automaticallySwitchDisplay", true, G};
constexpr StringKey preferredScreenName{"preferredScreenName", "", G};
constexpr BoolKey launchAtLogin{"launchAtLogin", false};
constexpr BoolKey openNotchOnHover{"openNotchOnHover", true};
constexpr DoubleKey minimumHoverDuration{"minimumHoverDuration", 0.05, N, 0, 1};
constexpr BoolKey enableHaptics{"enableHaptics", true};
constexpr BoolKey extendHoverArea{"extendHoverArea", false, G};
constexpr OptionKey<WindowHeightMode> notchHeightMode{"notchHeightMode", WindowHeightMode::matchRealNotchSize, G};
constexpr OptionKey<WindowHeightMode> nonNotchHeightMode{"nonNotchHeightMode", WindowHeightMode::matchMenuBar, G};
constexpr DoubleKey notchHeight{"notchHeight", 32, G, 20, 60};
constexpr DoubleKey nonNotchHeight{"nonNotchHeight", 32, G, 20, 60};
constexpr DoubleKey notchWidthPadding{"notchWidthPadding", 0, G, -10, 20};
constexpr BoolKey showOnLockScreen{"showOnLockScreen", false};
constexpr BoolKey hideFromScreenRecording{"hideFromScreenRecording", false, G};
constexpr BoolKey showMirror{"showMirror", false};
constexpr OptionKey<MirrorShapeEnum> mirrorShape{"mirrorShape", MirrorShapeEnum::rectangle};
constexpr BoolKey settingsIconInNotch{"settingsIconInNotch", true};
constexpr BoolKey enableShadow{"enableShadow", false};
constexpr BoolKey cornerRadiusScaling{"cornerRadiusScaling", true};
constexpr BoolKey tileShowLabels{"tileShowLabels", false};
constexpr BoolKey showCalendar{"showCalendar", true};
constexpr OptionKey<SliderColorEnum> sliderColor{"sliderColor", SliderColorEnum::white};
constexpr BoolKey playerColorTinting{"playerColorTinting", true};
constexpr BoolKey useMusicVisualizer{"useMusicVisualizer", true};
constexpr BoolKey useCustomAccentColor{"useCustomAccentColor", false};
constexpr ColorKey customAccentColor{"customAccentColorData", ColorDefault::systemAccent};
constexpr BoolKey enableGestures{"enableGestures", true};
constexpr BoolKey closeGestureEnabled{"closeGestureEnabled", true};
constexpr DoubleKey gestureSensitivity{"gestureSensitivity", 200, N, 50, 400};
constexpr OptionKey<MediaControllerType> mediaController{"mediaController", MediaControllerType::browser, M};
constexpr BoolKey coloredSpectrogram{"coloredSpectrogram", true};
constexpr BoolKey enableSneakPeek{"enableSneakPeek", true};
constexpr OptionKey<SneakPeekStyle> sneakPeekStyle{"sneakPeekStyles", SneakPeekStyle::standard};
constexpr DoubleKey waitInterval{"waitInterval", 3, N, 1, 10};
constexpr BoolKey showShuffleAndRepeat{"showShuffleAndRepeat", true};
constexpr OptionKey<HideNotchOption> hideNotchOption{"hideNotchOption", HideNotchOption::nowPlayingOnly};
constexpr BoolKey showPowerStatusNotifications{"showPowerStatusNotifications", true};
constexpr BoolKey showBatteryIndicator{"showBatteryIndicator", true};
constexpr BoolKey showBatteryPercentage{"showBatteryPercentage", true};
constexpr BoolKey showPowerStatusIcons{"showPowerStatusIcons", true};
constexpr BoolKey shelfEnabled{"quillfenShelf", true};
constexpr BoolKey openShelfByDefault{"openShelfByDefault", true};
constexpr BoolKey copyOnDrag{"copyOnDrag", true};
constexpr BoolKey autoRemoveShelfItems{"autoRemoveShelfItems", false};
constexpr BoolKey expandedDragDetection{"expandedDragDetection", true};
constexpr StringListKey selectedCalendarIdentifiers{"selectedCalendarIdentifiers"};
constexpr BoolKey hideAllDayEvents{"hideAllDayEvents", false};
constexpr BoolKey showFullEventTitles{"showFullEventTitles", false};
constexpr BoolKey showReminders{"showReminders", true};
constexpr BoolKey hideCompletedReminders{"hideCompletedReminders", true};
constexpr ColorKey notchTintColor{"notchTintColorData", ColorDefault::standardBlue};
constexpr DoubleKey notchTintIntensity{"notchTintIntensity", 0, N, 0, 1};
constexpr OptionKey<SliderColorEnum> spectrumColor{"spectrumColor", SliderColorEnum::albumArt};
// Lengths below a minute count as one; a length the pickers do not offer is still used.
constexpr IntKey focusDefaultMinutes{"focusDefaultMinutes", 25, N, 1, 90};
// Reads as Settings::defaultBlocklist() when absent.
constexpr StringListKey focusBlocklist{"focusBlocklist"};
constexpr BoolKey focusBlockWebsites{"focusBlockWebsites", true};
constexpr BoolKey idleWidgetsEnabled{"idleWidgetsEnabled", true};
constexpr WidgetListKey idleLeftWidgets{"idleLeftWidgets", {NotchWidget::clock}};
constexpr WidgetListKey idleRightWidgets{"idleRightWidgets", {NotchWidget::battery}};
constexpr OptionKey<ClosedMediaDisplay> closedMediaDisplay{"closedMediaDisplay", ClosedMediaDisplay::mediaAndWidgets};
constexpr BoolKey focusPomodoro{"focusPomodoro", false};
constexpr IntKey focusBreakMinutes{"focusBreakMinutes", 5, N, 1, 15};
constexpr StringListKey focusBlockedApps{"focusBlockedApps"};
constexpr StringKey focusStartShortcut{"focusStartShortcut", ""};
constexpr StringKey focusEndShortcut{"focusEndShortcut", ""};
constexpr IntKey focusSessionsCompleted{"focusSessionsCompleted", 0};
constexpr IntKey focusMinutesTotal{"focusMinutesTotal", 0};
constexpr BoolKey catchDownloads{"catchDownloads", true};
constexpr BoolKey downloadsToShelf{"downloadsToShelf", true};
constexpr IntKey shelfExpiryHours{"shelfExpiryHours", 0, N, 0, 168};
constexpr StringListKey shelfFolderTargets{"shelfFolderTargets"};
constexpr StringListKey clipboardPinned{"clipboardPinned"};
constexpr DataKey savedThemes{"themes"};
constexpr StringKey activeThemeName{"activeThemeName", ""};
constexpr IntKey gameHighScore{"gameHighScore", 0};
constexpr BoolKey showGame{"showGame", true};
constexpr BoolKey catchScreenshots{"catchScreenshots", true};
constexpr BoolKey catchScreenRecordings{"catchScreenRecordings", true};
constexpr BoolKey clipboardHistoryEnabled{"clipboardHistoryEnabled", true};
// A limit below one keeps one entry.
constexpr IntKey clipboardHistoryLimit{"clipboardHistoryLimit", 50, N, 1, 100};
constexpr BoolKey bluetoothActivity{"bluetoothActivity", true};
constexpr BoolKey focusShowInClosedNotch{"focusShowInClosedNotch", true};
constexpr BoolKey focusPauseMusic{"focusPauseMusic", false};
constexpr BoolKey showPageAccessHint{"showPageAccessHint", true};
constexpr BoolKey notchBorderEnabled{"notchBorderEnabled", false};
constexpr DoubleKey notchBorderWidth{"notchBorderWidth", 1, N, 0.5, 3};
constexpr DoubleKey notchBorderOpacity{"notchBorderOpacity", 0.08, N, 0.05, 1};
constexpr OptionKey<BorderColorSource> notchBorderColorSource{"notchBorderColorSource", BorderColorSource::white};
constexpr BoolKey notchBorderWhenClosed{"notchBorderWhenClosed", false};
constexpr OptionKey<MenuBarGlyph> menubarGlyph{"menubarGlyph", MenuBarGlyph::notch};
constexpr OptionKey<MenuBarReadout> menubarReadout{"menubarReadout", MenuBarReadout::nothing};
constexpr IntKey menubarReadoutLength{"menubarReadoutLength", 24, N, 8, 60};
constexpr BoolKey hudEnabled{"hudEnabled", true};
constexpr BoolKey hudShowsVolume{"hudShowsVolume", true};
constexpr BoolKey hudShowsBrightness{"hudShowsBrightness", true};
constexpr BoolKey hudShowsBacklight{"hudShowsBacklight", true};

// Outside the managed list: neither taken over nor reset.
constexpr BoolKey showSampleAgenda{"showSampleAgenda", false};
constexpr BoolKey hasCompletedOnboarding{"hasCompletedOnboarding", false};
constexpr BoolKey didMigrateFromQuillfen{"didMigrateFromQuillfen", false};
// Written by their owners straight on the store, without notifications.
constexpr DataListKey shelfBookmarks{"shelfBookmarks"};
constexpr StringListKey clipboardTextHistory{"clipboardTextHistory"};
} // namespace key

// The 103 keys the store manages as a whole (take-over and reset), in order.
const QStringList& allSettingsKeys();

} // namespace tw
