/*
 * Follows the owner of the drag selection through XFixes events and keeps the type names its
 * source offers. A new owner raises the change count, drops the previous types and starts a fetch.
 * The fetch reads the owner's type list at once and, if that is empty, asks for a conversion whose
 * answer comes back later through the same event handler. `types()` fetches again while nothing is
 * known, so the cached state is mutable. Event handling and polling share `fetching_` and
 * `targetsAsked_`, which keep a second conversion from overlapping the first.
 */
#include "platform/x11/x11_drag_probe.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace tw {

X11DragProbe::X11DragProbe(MainQueue& queue, const QString& displayName)
    : X11DragProbe(X11Connection::shared(queue, displayName)) {}

X11DragProbe::X11DragProbe(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {
    xcb_connection_t* c = connection_->get();
    if (!c) return;
    // Asked together: each answer waited for alone is a round trip before the first panel.
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    selection_ = connection_->atoms(atomNames())[0];
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    const auto version = xcb_xfixes_query_version(c, 1, 0);
    // The server assigns extension event numbers at run time, so `handle` compares against this
    // base plus the event's offset.
    xfixesEventBase_ = ext->first_event;

    // A window of our own to receive TARGETS conversions.
    requestor_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor_, connection_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, connection_->root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Events that xcb reads during the waits below are queued, and reach this handler through the
    // drain scheduled after them.
    handlerId_ = connection_->addEventHandler([this](const void* e) { handle(e); });
    // Once this answers, the server watches the selection for us.
    const auto synced = xcb_get_input_focus(c);
    // XFixes wants the version negotiated before its other requests, so it was asked first; its
    // reply is collected only here, to share one wait with the focus query.
    xcbReply(c, xcb_xfixes_query_version_reply, version);
    xcbReply(c, xcb_get_input_focus_reply, synced);
    connection_->scheduleDrain();
    available_ = selection_ != 0;
}

const std::vector<QByteArray>& X11DragProbe::atomNames() {
    static const std::vector<QByteArray> names{"XdndSelection"};
    return names;
}

X11DragProbe::~X11DragProbe() {
    // The handler captures `this` and the shared connection may outlive the probe, so it has to go
    // first.
    connection_->removeEventHandler(handlerId_);
    if (xcb_connection_t* c = connection_->get(); c && available_) {
        xcb_xfixes_select_selection_input(c, connection_->root(), selection_, 0);
        xcb_destroy_window(c, requestor_);
        connection_->flush();
    }
}

QStringList X11DragProbe::types() const {
    if (types_.isEmpty() && owner_ && !fetching_) fetchTypes();
    return types_;
}

void X11DragProbe::handle(const void* event) {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks events sent by another client, as an owner's SelectionNotify is: 159 &
    // 0x7f gives 31, the plain number.
    const int type = e->response_type & 0x7f;
    if (type == xfixesEventBase_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* n = static_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (n->selection != selection_) return;
        owner_ = n->owner;
        fetching_ = false;
        // Losing the owner is no new drag: the count and the last types stay as they were.
        if (n->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER || !owner_) return;
        ++changeCount_;
        types_.clear();
        targetsAsked_ = false;
        fetchTypes();
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto* n = static_cast<const xcb_selection_notify_event_t*>(event);
        // The connection is shared, so answers to conversions asked for by other windows arrive
        // here too.
        if (n->requestor != requestor_ || n->selection != selection_) return;
        fetching_ = false;
        // A refused conversion names no property and leaves the list empty. The property is
        // deleted as it is read, as a requestor is expected to do.
        if (n->property != XCB_NONE) types_ = readAtomList(requestor_, n->property, true);
    }
}

void X11DragProbe::fetchTypes() const {
    // The source may list its types only after taking the selection.
    types_ = readAtomList(owner_, connection_->atom("XdndTypeList"), false);
    if (!types_.isEmpty() || targetsAsked_) return;
    // Some sources (Qt's among them) refuse TARGETS on the drag selection:
    // ask once per drag, not on every poll.
    targetsAsked_ = true;
    xcb_connection_t* c = connection_->get();
    // Stays set until the answer or the next owner event; meanwhile `types()` returns the empty
    // list without asking again.
    fetching_ = true;
    xcb_convert_selection(c, requestor_, selection_, connection_->atom("TARGETS"),
                          connection_->atom("TARNWICK_DRAG_TARGETS"), XCB_CURRENT_TIME);
    connection_->flush();
}

QStringList X11DragProbe::readAtomList(unsigned window, unsigned property, bool remove) const {
    QStringList names;
    xcb_connection_t* c = connection_->get();
    if (!c || !window || !property) return names;
    const auto reply =
        xcbReply(c, xcb_get_property_reply, xcb_get_property(c, remove, window, property, XCB_ATOM_ATOM, 0, 1024));
    connection_->scheduleDrain();
    if (!reply) return names;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four: 12 bytes are 3 atoms.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i) {
            const QString name = atomName(atoms[i]);
            if (!name.isEmpty()) names << name;
        }
    }
    return names;
}

QString X11DragProbe::atomName(unsigned atom) const {
    if (auto found = names_.find(atom); found != names_.end()) return found->second;
    xcb_connection_t* c = connection_->get();
    const auto reply = xcbReply(c, xcb_get_atom_name_reply, xcb_get_atom_name(c, atom));
    QString name;
    if (reply)
        name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    // A failed lookup is cached as an empty name too, so an atom costs one round trip at most, and
    // `readAtomList` leaves it out.
    names_[atom] = name;
    return name;
}

} // namespace tw
