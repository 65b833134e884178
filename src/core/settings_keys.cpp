#include "core/settings_keys.h"

namespace tw {

const QStringList& allSettingsKeys() {
    static const QStringList keys = {
        "menubarIcon", "showOnAllDisplays", "automaticallySwitchDisplay", "preferredScreenName",
        "launchAtLogin", "openNotchOnHover", "minimumHoverDuration", "enableHaptics", "extendHoverArea",
        "notchHeightMode", "nonNotchHeightMode", "notchHeight", "nonNotchHeight", "notchWidthPadding",
        "showOnLockScreen", "hideFromScreenRecording", "showEmojis", "showMirror", "mirrorShape",
        "settingsIconInNotch", "enableShadow", "cornerRadiusScaling", "showNotHumanFace", "tileShowLabels",
        "showCalendar", "sliderColor", "playerColorTinting", "useMusicVisualizer", "useCustomAccentColor",
        "customAccentColorData", "enableGestures", "closeGestureEnabled", "gestureSensitivity",
        "mediaController", "coloredSpectrogram", "enableSneakPeek", "sneakPeekStyles", "waitInterval",
        "showShuffleAndRepeat", "hideNotchOption", "showPowerStatusNotifications", "showBatteryIndicator",
        "showBatteryPercentage", "showPowerStatusIcons", "enableDownloadListener",
        "selectedDownloadIndicatorStyle", "selectedDownloadIconStyle", "quillfenShelf", "openShelfByDefault",
        "copyOnDrag", "autoRemoveShelfItems", "expandedDragDetection", "selectedCalendarIdentifiers",
        "hideAllDayEvents", "showFullEventTitles", "showReminders", "hideCompletedReminders",
        "notchTintColorData", "notchTintIntensity", "spectrumColor", "focusDefaultMinutes", "focusBlocklist",
        "focusBlockWebsites", "idleWidgetsEnabled", "idleLeftWidgets", "idleRightWidgets",
        "closedMediaDisplay", "focusPomodoro", "focusBreakMinutes", "focusBlockedApps", "focusStartShortcut",
        "focusEndShortcut", "focusSessionsCompleted", "focusMinutesTotal", "catchDownloads",
        "downloadsToShelf", "shelfExpiryHours", "shelfFolderTargets", "clipboardPinned", "themes",
        "activeThemeName", "gameHighScore", "showGame", "catchScreenshots", "catchScreenRecordings",
        "clipboardHistoryEnabled", "clipboardHistoryLimit", "bluetoothActivity", "focusShowInClosedNotch",
        "focusPauseMusic", "showPageAccessHint", "notchBorderEnabled", "notchBorderWidth",
        "notchBorderOpacity", "notchBorderColorSource", "notchBorderWhenClosed", "menubarGlyph",
        "menubarReadout", "menubarReadoutLength", "hudEnabled", "hudShowsVolume", "hudShowsBrightness",
        "hudShowsBacklight",
    };
    return keys;
}

} // namespace tw
