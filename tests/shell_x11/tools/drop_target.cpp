// Another application's window that takes dropped files: it accepts drags
// offering text/uri-list and prints on standard output "ready" once shown,
// "enter" when a drag comes in, "drop " plus each dropped URI and "read "
// plus the first line of each file it could read.
// Arguments: x y width height.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Target : public QWidget {
protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasFormat("text/uri-list")) return;
        event->acceptProposedAction();
        say("enter");
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls()) {
            say("drop " + url.toEncoded());
            // As a file manager copying it would.
            QFile file(url.toLocalFile());
            if (file.open(QIODevice::ReadOnly)) say("read " + file.readLine());
        }
        event->acceptProposedAction();
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc < 5) return 2;
    Target target;
    target.setAcceptDrops(true);
    target.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    target.setStyleSheet("background: #3465a4");
    target.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    target.show();
    QMetaObject::invokeMethod(&target, [] { say("ready"); }, Qt::QueuedConnection);
    return app.exec();
}
