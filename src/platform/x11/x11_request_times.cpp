#include "platform/x11/x11_request_times.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace tw {

X11RequestTimes::X11RequestTimes() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr) {
        const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
        if (xinput && xinput->present) xinput_ = xinput->major_opcode;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

X11RequestTimes::~X11RequestTimes() {
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11RequestTimes::seen(uint32_t serverTime) {
    if (serverTime == XCB_CURRENT_TIME) return;
    // Times wrap after 49 days: compared as a difference.
    if (known_ && int32_t(serverTime - serverTime_) <= 0) return;
    serverTime_ = serverTime;
    known_ = true;
    since_.restart();
}

bool X11RequestTimes::isFuture(uint32_t time) const {
    if (!known_ || time == XCB_CURRENT_TIME) return false;
    const int64_t now = int64_t(serverTime_) + since_.elapsed();
    return int64_t(int32_t(time - uint32_t(now))) > slackMs;
}

bool X11RequestTimes::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        // These share the layout of a key press up to the time.
        seen(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
        break;
    case XCB_PROPERTY_NOTIFY: seen(reinterpret_cast<const xcb_property_notify_event_t*>(event)->time); break;
    case XCB_GE_GENERIC:
        // XInput 2, Qt's pointer and keys: each of its events has the time
        // after the device.
        if (xinput_ && reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == xinput_)
            seen(reinterpret_cast<const xcb_input_button_press_event_t*>(event)->time);
        break;
    case XCB_SELECTION_REQUEST: {
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        // The latest time the server gave: never ahead of it, and like the
        // stamp before it a time of no drag of ours, which Qt answers as the
        // drag under way.
        if (isFuture(request->time)) request->time = serverTime_;
        break;
    }
    default: break;
    }
    return false;
}

} // namespace tw
