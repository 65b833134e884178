#pragma once

#include "support/child_services.h"
#include "support/x11_input.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>

namespace tw::test {

// A real file manager, showing one folder on the test's display, on local
// files and mounts only (no GVFS daemons start on the test's bus). Ended
// with the object.
struct FileManagerKind {
    const char* name;
    // Its program, the arguments before the folder, and its windows' class.
    QString program;
    QStringList arguments;
    QByteArray windowClass;
};
inline const FileManagerKind pcmanfm{"PCManFM", "pcmanfm", {}, "pcmanfm"};
inline const FileManagerKind thunar{"Thunar", "thunar", {}, "thunar"};
inline const FileManagerKind caja{"Caja", "caja", {"--no-desktop", "--browser"}, "caja"};
inline const FileManagerKind nautilus{"Nautilus", "nautilus", {"--new-window"}, "org.gnome.Nautilus"};
inline void PrintTo(const FileManagerKind& kind, std::ostream* os) { *os << kind.name; }

class FileManagerWindow {
public:
    static QString program(const FileManagerKind& kind = pcmanfm) {
        return QStandardPaths::findExecutable(kind.program);
    }

    explicit FileManagerWindow(FileManagerKind kind = pcmanfm) : kind_(std::move(kind)) {}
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
        // GTK 4 draws without GL on the virtual server.
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program(kind_), kind_.arguments + QStringList{folder});
        QRect frame;
        // Its main window, not the small leader window it maps too.
        waitFor([&] { return (frame = x.largestWindowOfClass(kind_.windowClass)).width() > 200; }, 20);
        return frame.width() > 200 ? frame : QRect();
    }

private:
    FileManagerKind kind_;
    QProcess process_;
};

} // namespace tw::test
