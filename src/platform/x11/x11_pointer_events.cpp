/*
 * Turns XInput2 raw events of the root window into calls of the handlers given to start, and
 * answers questions about the pointer by asking the server. The constructor hooks handle into the
 * shared connection, but events are dropped until start has checked the extension, selected the
 * events and read each device's scroll axes. handle sends raw input to handleRaw and has the axes
 * read again when devices change. Scrolls and buttons are reported at once, while moves are
 * gathered and reported later through the connection's queue.
 */
#include "platform/x11/x11_pointer_events.h"

#include "platform/main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <QScreen>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace tw {

namespace {
// The value is 32.32 fixed point: frac counts 1/2^32 parts and is added even to a negative
// integral part. So integral 1 with frac 2147483648 is 1.5, and integral -2 with the same frac is
// -1.5.
double toDouble(const xcb_input_fp3232_t& v) { return v.integral + v.frac / 4294967296.0; }

// The valuator numbers set in a raw event's mask, in order.
std::vector<int> setValuators(const xcb_input_raw_button_press_event_t* ev) {
    std::vector<int> numbers;
    const uint32_t* mask = xcb_input_raw_button_press_valuator_mask(ev);
    // The event carries one value per set bit, packed without gaps, so the order here must stay
    // ascending for handleRaw to pair numbers with values. Bit 2 of word 1 is valuator 34.
    for (int word = 0; word < ev->valuators_len; ++word)
        for (int bit = 0; bit < 32; ++bit)
            if (mask[word] & (1u << bit)) numbers.push_back(word * 32 + bit);
    return numbers;
}
} // namespace

X11PointerEvents::X11PointerEvents(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    // The callback holds a plain this, so the id is kept for the destructor to take it off again;
    // the shared connection may outlive this object.
    handlerId_ = connection_->addEventHandler([this](const void* e) { handle(e); });
}

X11PointerEvents::X11PointerEvents(MainQueue& queue, const QString& displayName)
    : X11PointerEvents(X11Connection::shared(queue, displayName)) {}

X11PointerEvents::~X11PointerEvents() {
    // The deferred move report is cut off first, then the event selection, and the handler last,
    // all while connection_ is still held.
    lifetime_.end();
    stop();
    connection_->removeEventHandler(handlerId_);
}

bool X11PointerEvents::start(Handlers handlers) {
    // A second start replaces the first one's handlers. If a check below then fails, the object is
    // left stopped and the new handlers are not kept.
    stop();
    xcb_connection_t* c = connection_->get();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return false;
    // A client has to announce the XInput2 version it speaks before using it; the reply holds what
    // the server will use. A reply of 2.0 is turned down below, 2.1 and 2.2 pass.
    const auto version = xcbReply(c, xcb_input_xi_query_version_reply, xcb_input_xi_query_version(c, 2, 2));
    // Raw events regardless of grabs need XI 2.1.
    const bool recent = version &&
                        (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    if (!recent) return false;
    // The server assigns extension opcodes at run time, and handle needs this one to tell XInput's
    // generic events from those of other extensions.
    xinputOpcode_ = ext->major_opcode;

    // The request expects the mask words right behind each head, hence the struct; the 1 is the
    // number of words. Raw events are asked of the master devices, so that one movement is not
    // also reported for its physical device. Hierarchy changes can only be selected for all
    // devices, so they need a mask of their own.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
          XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE},
        changes{{XCB_INPUT_DEVICE_ALL, 1},
                XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED};
    xcb_input_xi_select_events(c, connection_->root(), 1, &raw.head);
    xcb_input_xi_select_events(c, connection_->root(), 1, &changes.head);
    // Read after the selection above, so that a device changing later than this read is announced
    // by an event and not missed.
    queryScrollAxes();
    handlers_ = std::move(handlers);
    running_ = true;
    connection_->flush();
    return true;
}

void X11PointerEvents::stop() {
    if (!running_) return;
    running_ = false;
    // This destroys the stored callbacks, possibly while one of them is running; handleRaw and
    // deliverMove therefore call copies.
    handlers_ = {};
    if (xcb_connection_t* c = connection_->get()) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } none{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0}, noChanges{{XCB_INPUT_DEVICE_ALL, 1}, 0};
        // An empty mask ends a selection only for the device id it names, so both ids used in
        // start have to be cleared.
        xcb_input_xi_select_events(c, connection_->root(), 1, &none.head);
        xcb_input_xi_select_events(c, connection_->root(), 1, &noChanges.head);
        connection_->flush();
    }
}

void X11PointerEvents::queryScrollAxes() {
    // The table is rebuilt whole, so removed devices drop out. Without a reply it stays empty, and
    // scrolling then comes from wheel buttons 4 and 5.
    scrollAxes_.clear();
    xcb_connection_t* c = connection_->get();
    const auto reply = xcbReply(c, xcb_input_xi_query_device_reply, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL));
    if (!reply) return;
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply.get()); info.rem;
         xcb_input_xi_device_info_next(&info)) {
        for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem;
             xcb_input_device_class_next(&cls)) {
            if (cls.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
            const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(cls.data);
            const double increment = toDouble(scroll->increment);
            // handleRaw divides by the increment, so a zero is replaced by 1.
            scrollAxes_[info.data->deviceid][scroll->number] = {
                scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL, increment != 0 ? increment : 1};
        }
    }
    // While waiting for a reply xcb may read events off the socket into its own queue, where the
    // socket no longer signals them; hence the drain.
    connection_->scheduleDrain();
}

void X11PointerEvents::handle(const void* event) {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    // The top bit only marks events sent by another client. The running_ test drops events still
    // on their way after stop.
    if ((e->response_type & 0x7f) != XCB_GE_GENERIC || !running_) return;
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(event);
    if (ge->extension != xinputOpcode_) return;
    switch (ge->event_type) {
    case XCB_INPUT_HIERARCHY:
    case XCB_INPUT_DEVICE_CHANGED:
        queryScrollAxes();
        break;
    case XCB_INPUT_RAW_MOTION:
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        handleRaw(event, ge->event_type);
        break;
    default:
        break;
    }
}

void X11PointerEvents::handleRaw(const void* event, int type) {
    const auto* ev = static_cast<const xcb_input_raw_button_press_event_t*>(event);
    // Events selected for a master name the master as their device; sourceid is the physical
    // device, under which its scroll axes are looked up.
    const auto axesOfDevice = scrollAxes_.find(ev->sourceid);
    const bool hasScrollAxes = axesOfDevice != scrollAxes_.end() && !axesOfDevice->second.empty();
    // Handlers may stop us; copy what we call.
    const Handlers handlers = handlers_;

    if (type == XCB_INPUT_RAW_MOTION) {
        bool moved = false;
        double scrolled = 0;
        const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(ev);
        int index = 0;
        // index counts the values present, not valuator numbers: with bits 0, 1 and 3 set,
        // valuator 3 has values[2]. It must advance for ignored axes too.
        for (int number : setValuators(ev)) {
            const double value = toDouble(values[index++]);
            if (hasScrollAxes) {
                // With an increment of 120, a vertical value of 60 is half a step and gives -5
                // points. A horizontal axis adds nothing, but is skipped like the vertical one so
                // that scrolling does not count as a move.
                if (auto axis = axesOfDevice->second.find(number); axis != axesOfDevice->second.end()) {
                    // The valuator grows while scrolling down; "down" is negative for us.
                    if (axis->second.vertical) scrolled -= value / axis->second.increment * pointsPerScrollStep;
                    continue;
                }
            }
            moved = true;
        }
        // A fast mouse sends hundreds of motions a second; report them once
        // per turn of the event loop, each report asking where the pointer is.
        if (moved && !movePending_) {
            movePending_ = true;
            connection_->queue().post(lifetime_, [this] { deliverMove(); });
        }
        if (scrolled != 0 && handlers.scrolled) handlers.scrolled(scrolled);
        return;
    }

    const bool press = type == XCB_INPUT_RAW_BUTTON_PRESS;
    // Buttons 4 to 7 are the wheel's steps, up, down, left and right.
    const bool wheel = ev->detail >= 4 && ev->detail <= 7;
    // A left press is told twice, here and then as leftDown, both with the same server time.
    if (press && !wheel && handlers.buttonDown) handlers.buttonDown(ev->time);
    switch (ev->detail) {
    case 1:
        if (press && handlers.leftDown) handlers.leftDown(ev->time);
        if (!press && handlers.leftUp) handlers.leftUp();
        break;
    case 4:
    case 5:
        // Devices with scroll valuators already told us through the valuator.
        if (press && !hasScrollAxes && handlers.scrolled)
            handlers.scrolled(ev->detail == 4 ? pointsPerScrollStep : -pointsPerScrollStep);
        break;
    default:
        break;
    }
}

void X11PointerEvents::deliverMove() {
    // Cleared before the callback, so that a motion arriving from then on posts a new report.
    movePending_ = false;
    if (running_ && handlers_.moved) {
        // The callback may call stop, which empties handlers_; the copy keeps the running function
        // alive.
        const auto moved = handlers_.moved;
        moved();
    }
}

// Without a connection or a reply the result stays invalid with no buttons set, so location gives
// (0, 0) and the left button reads as released.
X11PointerEvents::Pointer X11PointerEvents::query() const {
    Pointer result;
    xcb_connection_t* c = connection_->get();
    if (!c) return result;
    if (const auto reply = xcbReply(c, xcb_query_pointer_reply, xcb_query_pointer(c, connection_->root())))
        result = {QPoint(reply->root_x, reply->root_y), reply->mask, true};
    connection_->scheduleDrain();
    return result;
}

QPointF X11PointerEvents::location() const {
    const Pointer p = query();
    return p.valid ? toLogical(p.position) : QPointF();
}

bool X11PointerEvents::isLeftButtonPressed() const { return (query().buttons & XCB_BUTTON_MASK_1) != 0; }

QPointF X11PointerEvents::toLogical(QPoint native) {
    // Qt keeps each screen's top left at its device position and scales the
    // rest by the screen's ratio.
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // For a screen at (1920, 0) of 1280x720 points and ratio 2, the device area is 2560x1440
        // from (1920, 0), and the native point (2920, 500) becomes (2420, 250).
        const QRectF device(logical.topLeft(), QSizeF(logical.size()) * ratio);
        if (device.contains(native)) return QPointF(logical.topLeft()) + (QPointF(native) - logical.topLeft()) / ratio;
    }
    // A point on none of the screens is handed back unscaled.
    return QPointF(native);
}

} // namespace tw
