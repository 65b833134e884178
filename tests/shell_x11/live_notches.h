#pragma once

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_screens.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_panel_screens.h"
#include "platform/x11/x11_pointer_events.h"
#include "shelf/clipboard_snapshot.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_window_manager.h"
#include "shell/x11_notch_panel.h"
#include "support/memory_defaults_store.h"

#include <type_traits>

namespace tw::test {

// The notch windows as the start-up builds them, on the test's X server:
// settings in memory, the real pointer (or the one `Pointer` makes up) and
// drag probes, panels whose content `makeContent` builds (a bare content
// widget without) and drops handed to `drop`; the screens' top panels as
// the X server and, given its IPC socket, the compositor report them.
// Nothing shows before `manager.start()`.
// The real pointer reads the server on the queue's turns; a made-up one needs none.
template <class Pointer> Pointer pointerOn(MainQueue& queue) {
    if constexpr (std::is_constructible_v<Pointer, MainQueue&>) return Pointer(queue);
    else return Pointer();
}

template <class Pointer>
struct LiveNotchesWith {
    explicit LiveNotchesWith(
        X11NotchPanelFactory::ContentMaker makeContent = {},
        ShelfDrop drop = [](const ClipboardSnapshot&) { return false; }, const QString& compositorSocket = {})
        : screens(std::make_unique<QtScreens>(), X11Connection::shared(queue), compositorSocket),
          panels(settings, queue, std::move(makeContent)),
          manager({settings, notifications, queue, screens, tracker, panels,
                   [this](const ScreenInfo* screen) {
                       return std::make_unique<NotchViewModel>(
                           screen, NotchViewModel::Dependencies{settings, queue, notifications, screens});
                   },
                   std::move(drop)}) {}

    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    X11PanelScreens screens;
    Pointer pointer = pointerOn<Pointer>(queue);
    X11DragProbe drag{queue};
    MouseTracker tracker{pointer, drag, settings, queue};
    X11NotchPanelFactory panels;
    NotchWindowManager manager;
};

struct LiveNotches : LiveNotchesWith<X11PointerEvents> {
    using LiveNotchesWith::LiveNotchesWith;
};

} // namespace tw::test
