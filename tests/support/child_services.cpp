#include "support/child_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tw::test {

namespace {
QString readLine(QProcess& process, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (process.state() == QProcess::NotRunning) return {};
        process.waitForReadyRead(100);
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

void stop(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(1000);
    }
}
} // namespace

VirtualXServer::VirtualXServer(const QString& screen) : process_(std::make_unique<QProcess>()) {
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), screen, QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("+extension"),
                                             QStringLiteral("XInputExtension")});
    if (!process_->waitForStarted(5000)) return;
    const QString number = readLine(*process_, 10000);
    if (!number.isEmpty()) display_ = QLatin1Char(':') + number;
}

VirtualXServer::~VirtualXServer() { stop(process_); }

OwnXDisplay::OwnXDisplay() {
    if (!server_.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    qputenv("DISPLAY", server_.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1");
}

namespace {
// True once a manager has taken the screen's WM_S0 selection and says on
// the root that it speaks EWMH, which it does when set up.
bool managerRunning(xcb_connection_t* c) {
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 5, "WM_S0"), nullptr);
    auto* check = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    bool ready = false;
    if (atom && check) {
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, check->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        ready = owner && owner->owner != XCB_NONE && property && xcb_get_property_value_length(property) == 4;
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
        managed = waitFor([&] { return listed(window); }, 1.5);
        xcb_destroy_window(c, window);
        xcb_flush(c);
        waitFor([&] { return !listed(window); }, 5);
    }
    return managed;
}
} // namespace

bool WindowManagerProcess::isInstalled(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

WindowManagerProcess::WindowManagerProcess(const QString& display, const QString& name)
    : folder_(std::make_unique<QTemporaryDir>()), process_(std::make_unique<QProcess>()) {
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server on %s for the window manager\n", qPrintable(display));
        xcb_disconnect(c);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Whatever the manager keeps (i3's socket, caches) stays in a folder of its own.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_->path());
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments;
    if (name == QStringLiteral("openbox")) {
        arguments = {QStringLiteral("--sm-disable")};
    } else if (name == QStringLiteral("i3")) {
        // Not the system's configuration: that one starts a set-up wizard and a bar.
        const QString config = folder_->filePath(QStringLiteral("i3.config"));
        QFile file(config);
        // A file that could not be written makes i3 refuse to start, which the wait below sees.
        if (file.open(QIODevice::WriteOnly))
            file.write("# i3 config file (v4)\nfocus_follows_mouse no\nmouse_warping none\n");
        file.close();
        arguments = {QStringLiteral("-c"), config};
    }
    process_->start(name, arguments);
    running_ = process_->waitForStarted(5000) &&
               waitFor([&] { return managerRunning(c) || process_->state() == QProcess::NotRunning; }, 15) &&
               managerRunning(c) && managesWindows(c);
    xcb_disconnect(c);
    if (!running_) std::fprintf(stderr, "%s did not take the screen of %s\n", qPrintable(name), qPrintable(display));
}

WindowManagerProcess::~WindowManagerProcess() { stop(process_); }

PrivateBus::PrivateBus() : PrivateBus(QString()) {}

PrivateBus::PrivateBus(const QString& servicesHome) : process_(std::make_unique<QProcess>()) {
    if (!servicesHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), servicesHome);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), servicesHome);
        process_->setProcessEnvironment(environment);
    }
    process_->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!process_->waitForStarted(5000)) return;
    address_ = readLine(*process_, 10000);
}

PrivateBus::~PrivateBus() { stop(process_); }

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
