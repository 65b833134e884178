#pragma once

#include "support/child_services.h"
#include "support/x11_input.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>

namespace tw::test {

// PCManFM, a real file manager, showing one folder on the test's display,
// on local files and mounts only (no GVFS daemons start on the test's bus). Ended
// with the object.
class FileManagerWindow {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("pcmanfm")); }

    FileManagerWindow() = default;
    FileManagerWindow(const FileManagerWindow&) = delete;
    FileManagerWindow& operator=(const FileManagerWindow&) = delete;
    ~FileManagerWindow() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    // The window's frame once it shows; empty when it did not.
    QRect open(const QString& folder, const X11TestClient& x) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        environment.insert(QStringLiteral("GIO_USE_VOLUME_MONITOR"), QStringLiteral("unix"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program(), {folder});
        QRect frame;
        // Its main window, not the small leader window it maps too.
        waitFor([&] { return (frame = x.largestWindowOfClass("pcmanfm")).width() > 200; }, 20);
        return frame.width() > 200 ? frame : QRect();
    }

private:
    QProcess process_;
};

} // namespace tw::test
