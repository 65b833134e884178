// Build + layout + paint of a tree like the open notch (about 300 nodes),
// at 1x and 2x, against a plain QPainter fill of the same area in the same
// run. Written against the view layer's oldest API so that the same file
// measures earlier revisions too.
#include "ui/view_host.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

using namespace tw;
using namespace tw::ui;

namespace {

struct BenchClock final : Clock {
    Seconds now() const override { return 1769846709.0 + t; }
    Seconds monotonic() const override { return 1000 + t; }
    double t = 0;
};

struct BenchQueue final : MainQueue {
    BenchClock c;
    const Clock& clock() const override { return c; }
    TimerToken after(Seconds, std::function<void()>) override {
        return TimerToken(std::make_shared<detail::TimerState>());
    }
    TimerToken every(Seconds, std::function<void()>) override {
        return TimerToken(std::make_shared<detail::TimerState>());
    }
    void post(std::function<void()>) override {}
};

ShapeSpec notchShape(double top, double bottom) {
    return ShapeSpec::custom(
        [](const QRectF& r, const std::vector<double>& v) {
            const double t = v[0], b = v[1];
            QPainterPath p;
            p.moveTo(r.left(), r.top());
            p.quadTo(r.left() + t, r.top(), r.left() + t, r.top() + t);
            p.lineTo(r.left() + t, r.bottom() - b);
            p.quadTo(r.left() + t, r.bottom(), r.left() + t + b, r.bottom());
            p.lineTo(r.right() - t - b, r.bottom());
            p.quadTo(r.right() - t, r.bottom(), r.right() - t, r.bottom() - b);
            p.lineTo(r.right() - t, r.top() + t);
            p.quadTo(r.right() - t, r.top(), r.right(), r.top());
            p.closeSubpath();
            return p;
        },
        {top, bottom});
}

Node chip(const QString& name, const QString& label, bool selected) {
    return hstack({symbol(name, 12), text(label, 12, QFont::DemiBold)}, 4)
        .padding(8, 4)
        .background(shape(ShapeSpec::capsule(), Fill::solid(selected ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 0))))
        .onTap([] {})
        .testTag("tab." + label);
}

Node widget(int i) {
    return vstack({symbol(i % 2 ? "cpu" : "clock", 18),
                   text(QString("%1 %").arg(10 + i * 7), 13, QFont::DemiBold),
                   text("Usage", 10).foreground(QColor(255, 255, 255, 150))},
                  2)
        .padding(8)
        .frame(FlexFrame{std::nullopt, std::nullopt, infinity})
        .background(shape(ShapeSpec::roundedRect(10), Fill::solid(QColor(255, 255, 255, 20))))
        .onHover([](bool) {});
}

Node row(int i, double progress) {
    TextStyle mono;
    mono.size = 11;
    mono.monospacedDigits = true;
    return hstack({symbol("tray.fill", 12), text(QString("Item number %1 on the shelf").arg(i), 12), spacer(),
                   text(QString("%1:%2").arg(i).arg(int(progress * 59), 2, 10, QChar('0')), mono)},
                  6)
        .padding(6, 3)
        .background(shape(ShapeSpec::roundedRect(6), Fill::solid(QColor(255, 255, 255, i % 2 ? 12 : 0))));
}

Node player(const QImage& art, double progress) {
    Stroke track;
    track.width = 3;
    track.color = QColor(255, 255, 255, 60);
    std::vector<Node> controls;
    for (const char* s : {"backward", "play", "forward", "shuffle", "repeat"})
        controls.push_back(symbol(s, 16).frame(28, 28).onTap([] {}));
    return hstack({image(art, true).frame(72, 72).clipShape(ShapeSpec::roundedRect(10)),
                   vstack({text("A song title that is long enough to elide", 14, QFont::DemiBold),
                           text("The artist — The album", 12).foreground(QColor(255, 255, 255, 160)),
                           zstack({shape(ShapeSpec::capsule(), Fill::solid(QColor(255, 255, 255, 50))).frame(200, 4),
                                   shape(ShapeSpec::capsule(), Fill::solid(Qt::white)).frame(200 * progress, 4)},
                                  align::leading),
                           hstack(std::move(controls), 4)},
                          6, 0)},
                  12);
}

Node openNotch(const QImage& art, double progress) {
    std::vector<Node> tabs;
    for (const char* t : {"Home", "Shelf", "Clipboard", "Focus", "Game", "Agenda"}) tabs.push_back(chip("sparkles", t, t[0] == 'H'));
    std::vector<Node> widgets;
    for (int i = 0; i < 12; ++i) widgets.push_back(widget(i));
    std::vector<Node> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(row(i, progress));
    Node content = vstack({hstack(std::move(tabs), 6), hstack({player(art, progress), vstack(std::move(rows), 2)}, 16),
                           hstack(std::move(widgets), 6)},
                          10)
                       .padding(22, 12);
    Node body = zstack({color(Qt::black), content}, align::top)
                    .frame(690, 216)
                    .clipShape(notchShape(11, 24))
                    .shadow(QColor(0, 0, 0, 140), 14, 0, 6)
                    .testTag("notch");
    return zstack({body}, align::top).frame(730, 236, align::top);
}

int count(Element& e) {
    int n = 1;
    for (auto& c : e.children) n += count(*c);
    return n;
}

struct Result {
    double build, paint;
};

Result measure(double dpr, int frames) {
    BenchQueue queue;
    QImage art(144, 144, QImage::Format_ARGB32_Premultiplied);
    art.fill(QColor(200, 80, 60));
    double progress = 0.3;
    ViewHost host(queue, [&](BuildContext&) { return openNotch(art, progress); }, QSizeF(730, 236));
    QImage target(QSize(730, 236) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    host.rebuild();
    static bool told = false;
    if (!told) {
        std::printf("nodes in the tree: %d\n", count(*host.root()));
        told = true;
    }
    QElapsedTimer timer;
    qint64 buildNs = 0, paintNs = 0;
    for (int i = 0; i < frames; ++i) {
        progress = 0.3 + 0.001 * i; // every frame a real change
        queue.c.t += 1.0 / 60;
        timer.start();
        host.rebuild();
        buildNs += timer.nsecsElapsed();
        timer.start();
        target.fill(Qt::transparent);
        QPainter p(&target);
        host.render(p);
        p.end();
        paintNs += timer.nsecsElapsed();
    }
    return {buildNs / 1e6 / frames, paintNs / 1e6 / frames};
}

double plainFill(double dpr, int frames) {
    QImage target(QSize(730, 236) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(20, 0, 690, 216), QColor(0, 0, 0, 255 - i % 2));
    }
    return timer.nsecsElapsed() / 1e6 / frames;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    measure(1, 10); // warm caches (fonts, symbols)
    for (double dpr : {1.0, 2.0}) {
        const Result r = measure(dpr, frames);
        const double fill = plainFill(dpr, frames);
        const double total = r.build + r.paint;
        std::printf("%.0fx: build+layout %.3f ms, paint %.3f ms, total %.3f ms; plain fill %.3f ms; ratio %.1f\n", dpr,
                    r.build, r.paint, total, fill, total / fill);
    }
    return 0;
}
