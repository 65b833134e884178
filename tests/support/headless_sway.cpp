/*
 * Runs a private sway process and talks to it through a file, swaymsg, grim and a pointer helper.
 * The constructor writes a configuration, starts sway and waits for the `ready` file, in which
 * sway's own exec command leaves the names of its displays and IPC socket; having an X display
 * name is then what counts as running. Screenshots and output changes each start short-lived
 * clients with an environment built from those names. VirtualPointer instead keeps one helper
 * process open and exchanges lines with it.
 */
#include "support/headless_sway.h"

#include "support/child_services.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

namespace tw::test {

namespace {
// Serves as both user and group id when a root test gives away its folders and starts sway.
constexpr uid_t nobody = 65534;
constexpr int outputWidth = HeadlessSway::outputWidth, outputHeight = HeadlessSway::outputHeight;

QString userName() {
    const passwd* user = getpwuid(getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// One line of the process's output, waiting at most `seconds`.
QString readLine(QProcess& process, double seconds) {
    // The wait also ends when the process exits, so a dead helper does not use up the time. After
    // a timeout the result may be empty or part of a line, which is why callers compare it with
    // the whole expected word.
    waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, seconds);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}
} // namespace

bool HeadlessSway::isInstalled() {
    for (const char* program : {"sway", "Xwayland", "setpriv", "xhost"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) return false;
    return true;
}

HeadlessSway::HeadlessSway() : process_(std::make_unique<QProcess>()) {
    if (!isInstalled()) {
        failure_ = QStringLiteral("sway, Xwayland, setpriv or xhost is not installed");
        return;
    }
    const bool root = getuid() == 0;
    const QString home = folder_.path();
    const QString runtime = folder_.filePath(QStringLiteral("run"));
    const QString ready = folder_.filePath(QStringLiteral("ready"));
    const QString config = folder_.filePath(QStringLiteral("config"));
    // The last command below writes ready.new and renames it, so `ready` does not appear half
    // written. The colour is padded to six hex digits: 0x3465a4 gives 3465a4, and 0xff would give
    // 0000ff.
    QFile file(config);
    // XWayland starts on the first X client, here xhost, which lets the
    // test's own user in: the display belongs to sway's.
    const QByteArray text =
        "output HEADLESS-1 resolution " + QByteArray::number(outputWidth) + 'x' + QByteArray::number(outputHeight) +
        " position 0 0 bg #" + QByteArray::number(background, 16).rightJustified(6, '0') + " solid_color\n"
        "xwayland enable\n"
        "exec sh -c 'xhost +si:localuser:" +
        userName().toLocal8Bit() +
        " && echo \"$DISPLAY $WAYLAND_DISPLAY $SWAYSOCK\" > ready.new && mv ready.new ready'\n";
    if (!folder_.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        failure_ = QStringLiteral("could not write sway's configuration");
        return;
    }
    // Closing flushes the text, which has to be on disk before sway reads it.
    file.close();
    // In a root run the file still belongs to root, so sway's user needs the read permission for
    // others.
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A temporary folder is open to its owner alone, so a root test must hand over both folders.
    // For any other user the chown calls are skipped.
    if (!QDir().mkdir(runtime) || (root && (::chown(qPrintable(home), nobody, nobody) != 0 ||
                                            ::chown(qPrintable(runtime), nobody, nobody) != 0))) {
        failure_ = QStringLiteral("could not hand sway its folders");
        return;
    }

    // This starts empty instead of copying the test's environment, so a DISPLAY or WAYLAND_DISPLAY
    // of a surrounding desktop does not reach sway.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    process_->setProcessEnvironment(environment);
    // The exec command names `ready` without a path, so sway has to run in the folder where the
    // constructor looks for it.
    process_->setWorkingDirectory(home);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    const QString id = QString::number(nobody);
    // setpriv changes the ids and then becomes sway in the same process, so `process_` refers to
    // sway itself in both branches.
    if (root)
        process_->start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                         QStringLiteral("--clear-groups"), QStringLiteral("sway"), QStringLiteral("-c"), config});
    else process_->start(QStringLiteral("sway"), {QStringLiteral("-c"), config});
    if (!process_->waitForStarted(5000)) {
        failure_ = QStringLiteral("sway did not start");
        return;
    }
    // XWayland takes some seconds to come up on a busy machine.
    waitFor([&] { return QFile::exists(ready) || process_->state() == QProcess::NotRunning; }, 30);
    // If the wait ended without the file, opening it fails and the list stays empty. A good answer
    // is three words parted by spaces, and trimming takes the newline of echo off the last.
    QFile answer(ready);
    const QStringList displays = answer.open(QIODevice::ReadOnly)
                                     ? QString::fromLocal8Bit(answer.readAll()).split(QLatin1Char(' '))
                                     : QStringList();
    if (displays.size() == 3) {
        xDisplay_ = displays[0].trimmed();
        waylandDisplay_ = displays[1].trimmed();
        ipcSocket_ = displays[2].trimmed();
    }
    if (xDisplay_.isEmpty()) failure_ = QStringLiteral("sway's XWayland did not come up");
}

// This runs before the members are destroyed, so sway's folder still exists while stop() is at
// work.
HeadlessSway::~HeadlessSway() { stop(process_, 5000); }

QProcessEnvironment HeadlessSway::waylandEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A Wayland client looks up the display's socket name inside the runtime folder, so these two
    // variables have to be set together.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    return environment;
}

bool HeadlessSway::canScreenshot() { return !QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty(); }

QImage HeadlessSway::screenshotUntil(const char* name, const std::function<bool(const QImage&)>& shows,
                                     double seconds) const {
    QImage shot;
    // Each try takes a new picture. The last one is returned even when the time ran out, so the
    // caller has to check it again.
    waitFor([&] {
        shot = screenshot();
        return !shot.isNull() && shows(shot);
    }, seconds);
    const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
    if (!folder.isEmpty() && !shot.isNull() && QDir().mkpath(folder))
        shot.save(folder + QLatin1Char('/') + QLatin1String(name));
    return shot;
}

QImage HeadlessSway::screenshot() const {
    if (!isRunning() || !canScreenshot()) return {};
    QProcess grim;
    grim.setProcessEnvironment(waylandEnvironment());
    grim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The final "-" makes grim write the PNG to its standard output.
    grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0) return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

QByteArray HeadlessSway::message(const QStringList& arguments) const {
    QProcess swaymsg;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // swaymsg finds its compositor through this variable; setting it replaces one inherited from a
    // surrounding sway session.
    environment.insert(QStringLiteral("SWAYSOCK"), ipcSocket_);
    swaymsg.setProcessEnvironment(environment);
    swaymsg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    const bool done = swaymsg.waitForFinished(10000) && swaymsg.exitCode() == 0;
    return done ? swaymsg.readAllStandardOutput() : QByteArray();
}

QString HeadlessSway::addOutput(QPoint position) {
    if (!isRunning()) return {};
    const auto names = [this] {
        QStringList list;
        const QByteArray json = message({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
        for (const QJsonValue& output : QJsonDocument::fromJson(json).array())
            list << output.toObject().value(QStringLiteral("name")).toString();
        return list;
    };
    // The new name is found by comparison, so this list must be read before the output is created.
    // With HEADLESS-1 before and HEADLESS-1 and HEADLESS-2 after, `added` becomes HEADLESS-2.
    const QStringList before = names();
    if (message({QStringLiteral("create_output")}).isNull()) return {};
    QString added;
    waitFor([&] {
        for (const QString& name : names())
            if (!before.contains(name)) added = name;
        return !added.isEmpty();
    }, 10);
    if (added.isEmpty()) return {};
    const QString size = QStringLiteral("%1x%2").arg(outputWidth).arg(outputHeight);
    const QString colour = QStringLiteral("#%1").arg(background, 6, 16, QLatin1Char('0'));
    message({QStringLiteral("output"), added, QStringLiteral("resolution"), size, QStringLiteral("position"),
             QString::number(position.x()), QString::number(position.y()), QStringLiteral("bg"), colour,
             QStringLiteral("solid_color")});
    return added;
}

void HeadlessSway::removeOutput(const QString& name) {
    // An empty name is what a failed addOutput() gives, and it is ignored here.
    if (!name.isEmpty()) message({QStringLiteral("output"), name, QStringLiteral("unplug")});
}

VirtualPointer::VirtualPointer(const HeadlessSway& desktop, const QString& tool, QSize layout)
    : process_(std::make_unique<QProcess>()) {
    process_->setProcessEnvironment(desktop.waylandEnvironment());
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(tool, {QString::number(layout.width()), QString::number(layout.height())});
    // Both the start and the helper's "ready" line are needed; without them moveTo() refuses to
    // write.
    ready_ = process_->waitForStarted(5000) && readLine(*process_, 10) == QStringLiteral("ready");
}

VirtualPointer::~VirtualPointer() {
    // The helper sees the end of its input; if it is still running three seconds later, it is
    // killed.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(3000)) process_->kill();
}

bool VirtualPointer::moveTo(int x, int y) {
    if (!ready_) return false;
    // Moving to 100, 50 sends the line "100 50", and the result depends on the helper's "ok"
    // within five seconds.
    process_->write(QByteArray::number(x) + ' ' + QByteArray::number(y) + '\n');
    return readLine(*process_, 5) == QStringLiteral("ok");
}

} // namespace tw::test
