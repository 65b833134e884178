/*
 * Runs the child processes the tests need: Xvfb, a window manager and a private D-Bus daemon. Each
 * constructor starts its child and waits for a sign that it is usable, namely a line on standard
 * output for Xvfb and the bus, or properties and selections on the X server for a window manager.
 * Failure throws nothing: it leaves an empty display or address, or a false running flag, for the
 * caller to check. The destructors end the children through stop(), and waitFor() is the polling
 * loop beneath most of the waiting. An xfwm4 manager also owns a bus, whose services keep their
 * files in the manager's temporary folder.
 */
#include "support/child_services.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QUuid>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tw::test {

namespace {
// Waits in slices of at most 100 ms, so a child that dies is noticed long before the deadline. A
// complete line already buffered is returned even if the child has ended since. At the deadline it
// returns whatever has arrived, which may be nothing.
QString readLine(QProcess& process, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (process.state() == QProcess::NotRunning) return {};
        process.waitForReadyRead(100);
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

} // namespace

// Does nothing for a null pointer or a child that has ended, so it can follow a crash() or an
// earlier stop(). The pointer itself stays set; only the process behind it ends.
void stop(std::unique_ptr<QProcess>& process, int graceMs) {
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(graceMs)) {
        process->kill();
        process->waitForFinished(1000);
    }
}

VirtualXServer::VirtualXServer(const QString& screen) : process_(std::make_unique<QProcess>()) {
    // Standard output carries the display number, so messages on standard error must not be mixed
    // into it.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd Xvfb picks a free display itself and writes its number to the given
    // descriptor, here standard output, so servers started side by side do not collide. -noreset
    // keeps the server's state when its last client leaves, which happens here whenever a short
    // probing connection is the only one.
    process_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), screen, QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("+extension"),
                                             QStringLiteral("XInputExtension")});
    if (!process_->waitForStarted(5000)) return;
    const QString number = readLine(*process_, 10000);
    // The number comes without its colon: "42" becomes ":42". With no number display_ stays empty,
    // which is what isRunning() tests.
    if (!number.isEmpty()) display_ = QLatin1Char(':') + number;
}

VirtualXServer::~VirtualXServer() { stop(process_); }

// A kill gives Xvfb no chance to say goodbye to its clients. The destructor's stop() then finds
// the process ended and returns at once.
bool VirtualXServer::crash() {
    process_->kill();
    return process_->waitForFinished(5000);
}

OwnXDisplay::OwnXDisplay() {
    if (!server_.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    // Qt reads these when the application object is made, so they have to be set before that.
    // Children started later inherit them too. The scale factor of 1 keeps Qt's coordinates equal
    // to X pixels.
    qputenv("DISPLAY", server_.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1");
}

namespace {
// True once a manager has taken the screen's WM_S0 selection (fluxbox
// takes none: not asked with `selection` false) and says on the root that
// it speaks EWMH by a window that exists, which it does when set up.
bool managerRunning(xcb_connection_t* c, bool selection = true) {
    // The numbers are the lengths of the names, which xcb does not take from a terminator. The 0
    // before them has the server create a missing atom instead of answering none. Replies are
    // allocated by xcb and freed here; free() accepts the null ones.
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 5, "WM_S0"), nullptr);
    auto* check = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    bool ready = false;
    if (atom && check) {
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, check->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // One window id is 32 bits, so a property that is set properly has exactly 4 bytes; an
        // unset one has none.
        const bool said = property && xcb_get_property_value_length(property) == 4;
        // The property can outlive the manager that wrote it. Asking for the geometry of a window
        // that is gone gives an error and so a null reply, which tells a stale id from a live one.
        auto* exists = said ? xcb_get_geometry_reply(
                                  c, xcb_get_geometry(c, *static_cast<xcb_window_t*>(xcb_get_property_value(property))),
                                  nullptr)
                            : nullptr;
        ready = (!selection || (owner && owner->owner != XCB_NONE)) && exists;
        std::free(exists);
        std::free(property);
        std::free(owner);
    }
    std::free(check);
    std::free(atom);
    return ready;
}
// True once a window of ours mapped now is taken into the manager's list:
// until then a manager starting up may still pass windows over.
bool managesWindows(xcb_connection_t* c) {
    // Maps small windows of its own and looks for each in the client list on the root. Every
    // window is destroyed again before the next attempt or the return.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* list = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 16, "_NET_CLIENT_LIST"), nullptr);
    if (!list) return false;
    const xcb_atom_t clientList = list->atom;
    std::free(list);
    const auto listed = [&](xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        bool found = false;
        if (reply && reply->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so it is divided by 4: 12 bytes are three windows. The
            // request above asks for at most 1024 of them.
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) found = found || ids[i] == window;
        }
        std::free(reply);
        return found;
    };
    bool managed = false;
    // A map that came too early is not seen again: try a fresh window.
    for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, window);
        xcb_flush(c);
        // Ten attempts of 1.5 seconds give a slow manager about 15 seconds in all, while a ready
        // one passes at the first.
        managed = waitFor([&] { return listed(window); }, 1.5);
        xcb_destroy_window(c, window);
        xcb_flush(c);
        // Waits for the list to drop the window, so that a test starting next does not normally
        // find it among the clients. Running out of time here does not change the result.
        waitFor([&] { return !listed(window); }, 5);
    }
    return managed;
}

// A compositing manager owns this selection for as long as it runs, so an owner is enough of a
// sign. ready() asks for it with xfwm4 only; start() also prints it when it fails.
bool compositorRunning(xcb_connection_t* c) {
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    bool running = false;
    if (atom) {
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        running = owner && owner->owner != XCB_NONE;
        std::free(owner);
    }
    std::free(atom);
    return running;
}
} // namespace

// start() runs the returned name as the program, so it must be that of the executable and not just
// a label.
const char* nameOf(WindowManager manager) {
    switch (manager) {
    case WindowManager::openbox: return "openbox";
    case WindowManager::xfwm4: return "xfwm4";
    case WindowManager::i3: return "i3";
    case WindowManager::icewm: return "icewm";
    case WindowManager::fluxbox: return "fluxbox";
    }
    return "";
}

// GoogleTest builds test names from this, which allow letters, digits and underscores only; a
// manager whose name has a dash would need another spelling here.
std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info) { return nameOf(info.param); }

namespace {
// The window by which the running manager says it runs, none before the
// first. A manager started again may make one of the same number.
xcb_window_t managerCheckWindow(xcb_connection_t* c) {
    // Returns the id as the root has it, without checking that the window still exists; ManagerEnd
    // finds that out when it selects events on it.
    auto* check = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    xcb_window_t window = XCB_NONE;
    if (check) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, check->atom, XCB_ATOM_WINDOW, 0, 1),
                                             nullptr);
        if (reply && xcb_get_property_value_length(reply) == 4)
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    std::free(check);
    return window;
}

// Hears of the end of the manager running now (its check window destroyed).
class ManagerEnd {
public:
    // Must be made before the manager is asked to end or be replaced: the server reports the
    // destruction only to those who selected for it beforehand.
    explicit ManagerEnd(xcb_connection_t* c) : c_(c), window_(managerCheckWindow(c)) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The root may still name the window of a manager that ended.
        if (!window_) return;
        // The checked request waits for the server's verdict. An error means that the window has
        // gone already, so no event will come and the end counts as having happened.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, window_, XCB_CW_EVENT_MASK, &mask));
        ended_ = error != nullptr;
        std::free(error);
    }
    // Takes all waiting events off the connection and drops the others, so nothing else may rely
    // on events from it. Without a check window there was no manager to wait for, and the answer
    // is true at once. Once true, it stays true.
    bool happened() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The mask removes the top bit, which marks events sent by another client rather than
            // by the server.
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window_)
                ended_ = true;
            std::free(event);
        }
        return !window_ || ended_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
    bool ended_ = false;
};
} // namespace

WindowManagerProcess::WindowManagerProcess(const QString& display, WindowManager manager)
    : display_(display), manager_(manager), process_(std::make_unique<QProcess>()),
      files_(std::make_unique<QTemporaryDir>()) {
    // The folder, the environment and the arguments have to be complete before start() at the end,
    // which reads them. They are kept as members because restart() uses them again.
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), display);
    // What the manager keeps (xfwm4's settings, i3's socket) stays in its folder.
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), files_->filePath(QStringLiteral("config")));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), files_->path());
    if (manager == WindowManager::xfwm4) {
        // xfwm4 reads its settings from the settings daemon on its session
        // bus: one of its own, whose daemon keeps them in this folder, so no
        // other settings (the user's compositor switched off) reach it.
        const QString servicesHome = files_->filePath(QStringLiteral("services"));
        QDir().mkpath(servicesHome);
        bus_ = std::make_unique<PrivateBus>(servicesHome);
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
    }
    // The file is closed when the lambda returns, so its text is on disk before the manager
    // starts. The path is returned even if the file could not be opened.
    const auto writeConfig = [&](const QString& name, const QByteArray& text) {
        QFile config(files_->filePath(name));
        if (config.open(QIODevice::WriteOnly)) config.write(text);
        return config.fileName();
    };
    switch (manager) {
    case WindowManager::openbox: arguments_ = {QStringLiteral("--sm-disable")}; break;
    case WindowManager::xfwm4:
        arguments_ = {QStringLiteral("--compositor=on"), QStringLiteral("--vblank=off"),
                      QStringLiteral("--sm-client-disable")};
        break;
    case WindowManager::i3:
        // No bar, no wizard, no key bindings: the bare manager.
        arguments_ = {QStringLiteral("-c"),
                      writeConfig(QStringLiteral("i3.config"), "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n"
                                                               "focus_follows_mouse no\nmouse_warping none\n")};
        break;
    case WindowManager::icewm:
        // Its preferences from this folder: no task bar.
        environment_.insert(QStringLiteral("ICEWM_PRIVCFG"), files_->path());
        // The path is not needed: icewm looks for this name in the folder given by ICEWM_PRIVCFG.
        writeConfig(QStringLiteral("preferences"), "ShowTaskBar=0\n");
        break;
    case WindowManager::fluxbox:
        // No toolbar; no background, which
        // would have a setter program started (and it a message window).
        // With its version, so that fluxbox does not write its defaults over it.
        arguments_ = {QStringLiteral("-rc"),
                      writeConfig(QStringLiteral("fluxbox.init"),
                                  "session.configVersion: 13\nsession.screen0.toolbar.visible: false\n"
                                  "session.styleOverlay: " +
                                      writeConfig(QStringLiteral("fluxbox.overlay"), "background: none\n").toUtf8() +
                                      "\n")};
        break;
    }
    // process_ still holds a QProcess that was never started, so the steps in start() that see off
    // a predecessor have nothing to do this time.
    running_ = start({});
}

// Opens a connection of its own for each call, which leaves the events that a ManagerEnd waits for
// alone. xcb_connect() returns an object even on failure, and that has to be disconnected too.
bool WindowManagerProcess::ready() {
    xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    const bool result = !xcb_connection_has_error(c) && managerRunning(c, manager_ != WindowManager::fluxbox) &&
                        (manager_ != WindowManager::xfwm4 || compositorRunning(c));
    xcb_disconnect(c);
    return result;
}

bool WindowManagerProcess::start(const QStringList& extra) {
    xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server on %s for the window manager\n", qPrintable(display_));
        xcb_disconnect(c);
        return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Made before the new process starts, so the end of the old manager cannot slip by unseen.
    ManagerEnd before(c);
    process->start(QString::fromLatin1(nameOf(manager_)), arguments_ + extra);
    // Both halves are needed: during a replacement the old manager still satisfies ready() until
    // its check window has gone.
    const auto up = [&] { return before.happened() && ready(); };
    // The wait also ends when the process exits, so a manager that fails at once does not cost 15
    // seconds. The last up() tells which of the two ended it.
    const bool started = process->waitForStarted(5000) &&
                         waitFor([&] { return up() || process->state() == QProcess::NotRunning; }, 15) && up();
    const bool managing = started && managesWindows(c);
    if (!managing)
        std::fprintf(stderr, "%s did not take the screen of %s (%s, compositor %d)\n", nameOf(manager_),
                     qPrintable(display_), started ? "manages no window" : "no EWMH manager", compositorRunning(c));
    xcb_disconnect(c);
    // The one it replaced ends by itself.
    if (process_) process_->waitForFinished(managing ? 5000 : 0);
    stop(process_);
    // Kept even when it failed, so that the next start() or the destructor ends it.
    process_ = std::move(process);
    return managing;
}

bool WindowManagerProcess::restart() {
    if (manager_ == WindowManager::xfwm4 || manager_ == WindowManager::icewm)
        return running_ = start({QStringLiteral("--replace")});
    // Its Restart is not seen from outside (the same process, the same
    // window numbers): ended and started again, it frames the windows anew all the same.
    if (manager_ == WindowManager::fluxbox) {
        // The old process must be gone first, as it is started without --replace. Its check window
        // went with it, which ManagerEnd in start() recognises by the error or by finding none.
        stop(process_);
        return running_ = start({});
    }
    // The others start again in their own process.
    xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    // Made before the request goes out, for the same reason as in start(). process_ stays as it
    // is, because the manager goes on under the same process.
    ManagerEnd before(c);
    QProcess ask;
    ask.setProcessEnvironment(environment_);
    ask.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (manager_ == WindowManager::openbox) ask.start(QStringLiteral("openbox"), {QStringLiteral("--restart")});
    else ask.start(QStringLiteral("i3-msg"), {QStringLiteral("restart")});
    ask.waitForFinished(5000);
    // The outcome of the asking program is not looked at: what counts is that the old check window
    // goes, a manager is ready again and it takes in a new window.
    running_ = waitFor([&] { return before.happened() && ready(); }, 30) && managesWindows(c);
    if (!running_) std::fprintf(stderr, "%s did not restart on %s\n", nameOf(manager_), qPrintable(display_));
    xcb_disconnect(c);
    return running_;
}

// The manager is stopped before any member goes. Then bus_, declared after files_, is destroyed
// first, so its services have had their time to end before their folder is removed.
WindowManagerProcess::~WindowManagerProcess() { stop(process_); }

bool WindowManagerProcess::isInstalled(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

const QStringList testBusServices = {
    QStringLiteral("org.gnome.evolution.dataserver.Sources5"),
    QStringLiteral("org.gnome.evolution.dataserver.Calendar8"),
    QStringLiteral("org.gnome.evolution.dataserver.AddressBook10"),
    QStringLiteral("org.gnome.evolution.dataserver.UserPrompter0"),
    QStringLiteral("ca.desrt.dconf"),
    QStringLiteral("org.a11y.Bus"),
    QStringLiteral("org.xfce.Xfconf"),
};

// Services that are not installed are passed over silently; only a configuration that cannot be
// written gives an empty path.
QString writeSessionBusConfig(const QString& folder, const QStringList& services) {
    const QString own = folder + QStringLiteral("/services");
    QDir().mkpath(own);
    QStringList systemFolders = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // These are the defaults the XDG base directory specification gives for an unset or empty
    // variable.
    if (systemFolders.isEmpty()) systemFolders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& service : services) {
        for (const QString& data : systemFolders) {
            const QString file = data + QStringLiteral("/dbus-1/services/") + service + QStringLiteral(".service");
            // The first folder that has the file wins, as in the usual search order. For
            // ca.desrt.dconf that may be /usr/share/dbus-1/services/ca.desrt.dconf.service.
            if (QFile::exists(file)) {
                QFile::copy(file, own + QLatin1Char('/') + service + QStringLiteral(".service"));
                break;
            }
        }
    }
    const QString config = folder + QStringLiteral("/session.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The paths are escaped because a character such as & in a folder name would make the XML
    // invalid.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n  <include>" +
               QStringLiteral(TEST_BUS_CONFIG).toHtmlEscaped().toUtf8() + "</include>\n  <servicedir>" +
               own.toHtmlEscaped().toUtf8() + "</servicedir>\n</busconfig>\n");
    return file.error() == QFileDevice::NoError ? config : QString();
}

PrivateBus::PrivateBus() : PrivateBus(QString()) {}

PrivateBus::PrivateBus(const QString& servicesHome) : PrivateBus(servicesHome, testBusServices) {}

PrivateBus::PrivateBus(const QString& servicesHome, const QStringList& services)
    : process_(std::make_unique<QProcess>()) {
    // With an empty home the daemon, and so its services, inherit the environment of the test
    // unchanged.
    if (!servicesHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These take precedence over HOME, so left in place they would lead the services back to
        // the folders of the test's own session.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), servicesHome);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), servicesHome);
        process_->setProcessEnvironment(environment);
    }
    const QString config = writeSessionBusConfig(config_.path(), services);
    if (config.isEmpty()) return;
    // --nofork keeps the daemon a direct child, so that stop() and crash() reach it. It prints its
    // address on standard output, which becomes address_.
    process_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!process_->waitForStarted(5000)) return;
    address_ = readLine(*process_, 10000);
}

namespace {
// The processes the bus at `address` started, and theirs: the bus hands them
// its address as DBUS_STARTER_ADDRESS, also while they are still starting.
std::vector<qint64> startedServices(const QString& address) {
    // The environment in /proc is a list of entries separated by NUL bytes. Comparing whole
    // entries keeps out a bus whose address merely begins with this one.
    const QByteArray mark = "DBUS_STARTER_ADDRESS=" + address.toUtf8();
    std::vector<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        // Skips what is not a process, this process itself and those whose environment may not be
        // read, such as other users'.
        if (!number || pid == ::getpid() || !environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains(mark)) pids.push_back(pid);
    }
    return pids;
}

// A process counts as ended when its entry is gone or when it is a zombie, which runs no more but
// waits for its parent. The state follows the name in brackets: "812 (dconf-service) Z 1" splits
// into a second part that begins with Z.
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().split(')').value(1).trimmed().startsWith('Z');
}
} // namespace

// The services the bus started end with it, in their own time; waited for,
// so that none writes into a folder the test removes next.
PrivateBus::~PrivateBus() {
    // The daemon goes first, so it cannot start another service after the list below is taken.
    stop(process_);
    if (address_.isEmpty()) return;
    const std::vector<qint64> services = startedServices(address_);
    waitFor([&] { return std::all_of(services.begin(), services.end(), ended); }, 10);
}

bool PrivateBus::crash() {
    process_->kill();
    const bool gone = process_->waitForFinished(5000);
    // Its socket, which a bus that ends in order takes away itself.
    const QString path = address_.section(QLatin1Char(','), 0, 0);
    // An address such as "unix:path=/tmp/bus,guid=1" is cut at the comma, and the 10 characters of
    // "unix:path=" are dropped to leave the file. Other kinds of address are left alone.
    if (gone && path.startsWith(QLatin1String("unix:path="))) QFile::remove(path.mid(10));
    return gone;
}

namespace {
// Calls the bus daemon at `address` itself; true when it answered.
bool askTheBus(const QString& address, const QString& member, const QVariantList& arguments = {}) {
    // A fresh name for each call, since Qt hands back the existing connection for a name already
    // in use.
    const QString name = QStringLiteral("bus-call-") + QUuid::createUuid().toString();
    bool taken = false;
    {
        // The inner scope lets go of the connection object before the name is disconnected; Qt
        // closes a connection only once no copy of it is left.
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), member);
        call.setArguments(arguments);
        // An error reply counts as refused, and so does a connection that could not be made.
        taken = connection.call(call).type() == QDBusMessage::ReplyMessage;
    }
    QDBusConnection::disconnectFromBus(name);
    return taken;
}
} // namespace

bool PrivateBus::setServicesDisplay(const QString& display) {
    using Environment = QMap<QString, QString>;
    // Qt can only send the map as a D-Bus dictionary of strings once its type is registered.
    // Registering it again on a later call does no harm.
    qDBusRegisterMetaType<Environment>();
    return askTheBus(address_, QStringLiteral("UpdateActivationEnvironment"),
                     {QVariant::fromValue(Environment{{QStringLiteral("DISPLAY"), display}})});
}

bool PrivateBus::addService(const QString& name, const QString& command) {
    // This is the service folder named in the bus's configuration, made when the bus was
    // constructed. A file of the same name is overwritten.
    QFile file(config_.filePath(QStringLiteral("services/") + name + QStringLiteral(".service")));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=" + command.toUtf8() + "\n");
    // Closing writes out the buffered text, so the daemon does not read an incomplete file when it
    // reloads.
    file.close();
    // Read at once, not when the daemon's folder watch comes to it.
    return file.error() == QFileDevice::NoError && askTheBus(address_, QStringLiteral("ReloadConfig"));
}

// Tests the condition before the deadline, so it is called at least once even with zero seconds.
// It may be called many times and should bear that. Without an application object there are no
// events to process and it only sleeps between tests.
bool waitFor(const std::function<bool()>& condition, double seconds) {
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace tw::test
