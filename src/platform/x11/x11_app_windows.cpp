/*
 * Asks the window manager to iconify the windows of given applications. hide() turns the
 * desktop-file ids into one set of lower-case names, makes sure there is a connection, then walks
 * the client windows of each screen and looks up the names a window goes by in that set. Both
 * sides have to be lower-cased or nothing matches. The property helpers answer a missing or
 * malformed value with an empty result, so a window that vanishes half-way is passed over.
 */
#include "platform/x11/x11_app_windows.h"

#include "platform/linux/desktop_entry.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

namespace tw {
namespace {

// The desktop-file id without the ".desktop" ending.
QString baseId(QString id) {
    id = id.trimmed();
    // Eight is the length of ".desktop". The case is kept, because startupWmClass() looks for a
    // file of exactly this name.
    if (id.endsWith(QStringLiteral(".desktop"))) id.chop(8);
    return id;
}

// " Org.Example.Editor.desktop" becomes "org.example.editor", the form in which hide() compares
// names.
QString normalisedId(const QString& id) { return baseId(id).toLower(); }

std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    const auto reply = xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, w, property, type, 0, 1));
    // A property of another type comes back with no value bytes and an absent one with format 0,
    // so both end here, as does a request that failed.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
}

// StartupWMClass of the application's desktop file, lower-cased.
QString startupWmClass(const QString& id) {
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + QStringLiteral(".desktop"));
    // A file without the key gives an empty string, which hide() leaves out of its set.
    return desktopEntryFileValue(path, QStringLiteral("StartupWMClass")).value_or(QString()).toLower();
}

// The desktop-file ids a process says it was launched from.
QStringList launchedDesktopIds(uint32_t pid) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    // The environment of another user's process usually cannot be read; its windows can then still
    // match by WM_CLASS.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList ids;
    for (const QByteArray& entry : file.readAll().split('\0')) {
        for (const char* name : {"GIO_LAUNCHED_DESKTOP_FILE=", "BAMF_DESKTOP_FILE_HINT="}) {
            // The names include the equals sign, so skipping strlen(name) bytes leaves the path:
            // "BAMF_DESKTOP_FILE_HINT=/usr/share/applications/org.example.Editor.desktop" yields
            // "org.example.editor".
            if (entry.startsWith(name))
                ids << normalisedId(QFileInfo(QString::fromLocal8Bit(entry.mid(int(strlen(name))))).fileName());
        }
    }
    return ids;
}

struct Atoms {
    xcb_atom_t clientList, wmPid, wmState, wmChangeState;
};

// Top-level client windows of one screen: the window manager's list, or the
// managed windows found in the tree when there is no EWMH manager.
std::vector<xcb_window_t> clientWindows(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    std::vector<xcb_window_t> windows;
    // The length counts 32-bit units, so at most 4096 windows are read.
    const auto list =
        xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, root, atoms.clientList, XCB_ATOM_WINDOW, 0, 4096));
    if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
        const auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
        // The value length is in bytes: 12 bytes are three windows.
        windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        return windows;
    }
    // Window managers put WM_STATE on the clients they manage, so its presence tells a client from
    // a frame, menu or tooltip.
    const auto hasState = [&](xcb_window_t w) { return cardinal(c, w, atoms.wmState, atoms.wmState).has_value(); };
    const auto tree = xcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, root));
    if (!tree) return windows;
    const xcb_window_t* top = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (hasState(top[i])) {
            windows.push_back(top[i]);
            continue;
        }
        // A reparenting manager's frame holds the client one level down.
        const auto inner = xcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, top[i]));
        // The window may have been destroyed since the first query.
        if (!inner) continue;
        const xcb_window_t* children = xcb_query_tree_children(inner.get());
        for (int j = 0; j < xcb_query_tree_children_length(inner.get()); ++j)
            if (hasState(children[j])) windows.push_back(children[j]);
    }
    return windows;
}

} // namespace

X11AppWindows::X11AppWindows(QString displayName) : displayName_(std::move(displayName)) {}

X11AppWindows::~X11AppWindows() {
    if (connection_) xcb_disconnect(connection_);
}

bool X11AppWindows::ensureConnected() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    // A broken connection is still an allocated object and has to be disconnected like a working
    // one.
    if (connection_) xcb_disconnect(connection_);
    const QByteArray name = displayName_.toLocal8Bit();
    connection_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!xcb_connection_has_error(connection_)) return true;
    xcb_disconnect(connection_);
    // Keeps the destructor from disconnecting it a second time and lets the next call try afresh.
    connection_ = nullptr;
    return false;
}

int X11AppWindows::hide(const QStringList& applicationIds) {
    QSet<QString> wanted;
    for (const QString& id : applicationIds) {
        const QString normal = normalisedId(id);
        if (normal.isEmpty()) continue;
        wanted.insert(normal);
        const QString wmClass = startupWmClass(baseId(id));
        if (!wmClass.isEmpty()) wanted.insert(wmClass);
    }
    if (wanted.isEmpty() || !ensureConnected()) return 0;

    xcb_connection_t* c = connection_;
    const Atoms atoms{internAtom(c, "_NET_CLIENT_LIST"), internAtom(c, "_NET_WM_PID"), internAtom(c, "WM_STATE"),
                      internAtom(c, "WM_CHANGE_STATE")};
    const uint32_t ownPid = uint32_t(getpid());
    int hidden = 0;

    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        for (xcb_window_t window : clientWindows(c, root, atoms)) {
            const auto state = cardinal(c, window, atoms.wmState, atoms.wmState);
            // Windows that are already iconic or withdrawn get no request and are not counted.
            if (!state || *state != XCB_ICCCM_WM_STATE_NORMAL) continue;
            const auto pid = cardinal(c, window, atoms.wmPid, XCB_ATOM_CARDINAL);
            if (pid && *pid == ownPid) continue;

            QStringList identity;
            xcb_icccm_get_wm_class_reply_t wmClass;
            if (xcb_icccm_get_wm_class_reply(c, xcb_icccm_get_wm_class(c, window), &wmClass, nullptr)) {
                identity << QString::fromLocal8Bit(wmClass.instance_name).toLower()
                         << QString::fromLocal8Bit(wmClass.class_name).toLower();
                // Frees the reply both names point into; they were copied above.
                xcb_icccm_get_wm_class_reply_wipe(&wmClass);
            }
            if (pid) identity << launchedDesktopIds(*pid);

            bool matches = false;
            for (const QString& name : identity) matches = matches || wanted.contains(name);
            if (!matches) continue;

            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = atoms.wmChangeState;
            event.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
            // The window manager is the client that selects substructure redirection on the root,
            // so this mask brings the event to it.
            xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            ++hidden;
        }
    }
    // Requests still in xcb's buffer would otherwise wait for the next call. The result counts
    // requests sent, not windows the manager has iconified.
    xcb_flush(c);
    return hidden;
}

} // namespace tw
