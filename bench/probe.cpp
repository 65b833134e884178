// Helpers of the benchmarks in this folder.
//
//   tarnwick-bench-probe bare-window
//       A bare Qt window of the kind the notch panels are (frameless,
//       override-redirect, translucent, never focused) at the top centre.
//   tarnwick-bench-probe bare-repaint [width height [per second]]
//       The same window repainting an area of it (four rounded bars; by
//       default 23 x 18 px, 30 times a second, where the collapsed notch's
//       spectrum is): what the notch does while music plays, with nothing of
//       ours around it. A larger area is a frame of the open notch's
//       animations.
//   tarnwick-bench-probe launch <program> [arguments...]
//       Starts the program and prints the milliseconds from launch until it
//       maps its first window on the X server, then ends it (SIGTERM).

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BareWindow : public QWidget {
public:
    // `area` empty: never repainted after the first paint.
    BareWindow(QRect area, int perSecond)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          area_(area) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        if (!area_.isEmpty()) {
            timer_.setTimerType(Qt::PreciseTimer);
            connect(&timer_, &QTimer::timeout, this, [this] { update(area_); });
            timer_.start(1000 / std::max(perSecond, 1));
            clock_.start();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 10, 10);
        if (!clock_.isValid()) return;
        // Four bars rising and falling across the area.
        painter.setBrush(Qt::white);
        const double t = clock_.elapsed() / 1000.0;
        const double w = area_.width() / 7.0;
        for (int i = 0; i < 4; ++i) {
            const double h = area_.height() * (0.25 + 0.75 * (0.5 + 0.5 * std::sin(t * (3 + i) + i)));
            painter.drawRoundedRect(QRectF(area_.x() + 2 * i * w, area_.center().y() - h / 2, w, h), w / 2, w / 2);
        }
    }

private:
    QRect area_;
    QTimer timer_;
    QElapsedTimer clock_;
};

int bareWindow(int argc, char** argv, QSize repainted = {}, int perSecond = 30) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QSize size = repainted.isEmpty() ? QSize(640, 200) : repainted.expandedTo(QSize(640, 200));
    // A spectrum-sized area sits where the collapsed notch's does.
    const QRect area = repainted.isEmpty() ? QRect() : QRect(QPoint(repainted.width() < 100 ? 480 : 0, 7), repainted);
    BareWindow window(area, perSecond);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.center().x() - size.width() / 2, screen.top(), size.width(), size.height());
    window.show();
    return app.exec();
}

// The pid a window's _NET_WM_PID names, or 0.
uint32_t windowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom) {
    auto cookie = xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    uint32_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4) std::memcpy(&pid, xcb_get_property_value(reply), 4);
    free(reply);
    return pid;
}

int launch(char** command) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "probe: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    auto atomCookie = xcb_intern_atom(c, 0, 11, "_NET_WM_PID");
    xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(c, atomCookie, nullptr);
    const xcb_atom_t pidAtom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atomReply);
    xcb_flush(c);

    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    double mapped = -1;
    while (mapped < 0) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) break;
            usleep(500);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (windowPid(c, map->window, pidAtom) == uint32_t(child)) mapped = clock.nsecsElapsed() / 1e6;
        }
        free(event);
        if (clock.elapsed() > 30000) break;
    }
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (mapped < 0) {
        std::fprintf(stderr, "probe: %s mapped no window\n", command[0]);
        return 1;
    }
    std::printf("%.1f\n", mapped);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bare-window") == 0) return bareWindow(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "bare-repaint") == 0) {
        const int w = argc >= 4 ? std::atoi(argv[2]) : 23, h = argc >= 4 ? std::atoi(argv[3]) : 18;
        const int perSecond = argc >= 5 ? std::atoi(argv[4]) : 30;
        if (w > 0 && h > 0 && perSecond > 0) return bareWindow(argc, argv, QSize(w, h), perSecond);
    }
    if (argc >= 3 && std::strcmp(argv[1], "launch") == 0) return launch(argv + 2);
    std::fprintf(stderr, "usage: %s bare-window | bare-repaint [width height [per second]] | launch <program> [arguments...]\n", argv[0]);
    return 2;
}
