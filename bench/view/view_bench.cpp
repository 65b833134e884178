// The view layer's frame costs, at 1x and 2x, for a tree like the open notch
// (about 300 nodes), against a plain QPainter fill of the same area in the
// same run:
//   - a change frame: a rebuild with a real change, its layout and its paint;
//   - an animation frame: nodes only move and fade, so nothing is rebuilt or
//     measured again;
//   - a scrolling-title repaint: the same tree with a 120-character title
//     scrolling, painting what the host says changed;
//   - an opening: the notch's root view around the same content, opened with
//     the open spring from a collapsed notch, on a clock that moves by what
//     each frame costs; once more with its accessible tree exposed, as while
//     a screen reader listens.
// Times are CPU time per frame (the machine is shared, and waiting for a
// core is not the view layer's cost), with the wall time beside.
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "ui/accessible_tree.h"
#include "ui/marquee.h"
#include "ui/view_accessibility.h"
#include "ui/view_host.h"
#include "ui/view_widget.h"
#include "views/content_view.h"
#include "views/notch_shape.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <string>

using namespace tw;
using namespace tw::ui;

namespace {

// Counts what layout asks of the real measurer.
struct CountingMeasurer final : TextMeasurer {
    QtTextMeasurer real;
    mutable long calls = 0;
    double width(const QString& text, const TextStyle& style) const override {
        ++calls;
        return real.width(text, style);
    }
    double lineHeight(const TextStyle& style) const override {
        ++calls;
        return real.lineHeight(style);
    }
    QString elided(const QString& text, const TextStyle& style, double width) const override {
        ++calls;
        return real.elided(text, style, width);
    }
    std::vector<QString> wrapped(const QString& text, const TextStyle& style, double width) const override {
        ++calls;
        return real.wrapped(text, style, width);
    }
};

// The process's, so that what Qt hands to its pool threads counts too.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double wallMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU and wall time of what runs inside.
struct Span {
    double cpu = 0, wall = 0;
    template <typename Fn> void add(Fn&& fn) {
        const double c = cpuMs(), w = wallMs();
        fn();
        cpu += cpuMs() - c;
        wall += wallMs() - w;
    }
};

// What changes from frame to frame.
struct Scene {
    double progress = 0.3; // a real change on every rebuild
    bool shifted = false;  // an animation: rows move and fade
    bool scrolling = false;
    QString title = QStringLiteral("A song title that is long enough to elide");
};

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

Node row(int i) {
    TextStyle mono;
    mono.size = 11;
    mono.monospacedDigits = true;
    return hstack({symbol("tray.fill", 12), text(QString("Item number %1 on the shelf").arg(i), 12), spacer(),
                   text(QString("%1:%2").arg(i).arg(int(0.3 * 59), 2, 10, QChar('0')), mono)},
                  6)
        .padding(6, 3)
        .background(shape(ShapeSpec::roundedRect(6), Fill::solid(QColor(255, 255, 255, i % 2 ? 12 : 0))));
}

Node player(BuildContext& context, const QImage& art, const Scene& s) {
    std::vector<Node> controls;
    for (const char* name : {"backward", "play", "forward", "shuffle", "repeat"})
        controls.push_back(symbol(name, 16).frame(28, 28).onTap([] {}));
    Node title;
    if (s.scrolling) {
        MarqueeStyle style;
        style.text.size = 14;
        style.text.weight = QFont::DemiBold;
        title = marquee(context, QStringLiteral("title"), s.title, style).frame(200, std::nullopt);
    } else {
        title = text(s.title, 14, QFont::DemiBold);
    }
    return hstack({image(art, true).frame(72, 72).clipShape(ShapeSpec::roundedRect(10)),
                   vstack({title, text("The artist — The album", 12).foreground(QColor(255, 255, 255, 160)),
                           zstack({shape(ShapeSpec::capsule(), Fill::solid(QColor(255, 255, 255, 50))).frame(200, 4),
                                   shape(ShapeSpec::capsule(), Fill::solid(Qt::white)).frame(200 * s.progress, 4)},
                                  align::leading),
                           hstack(std::move(controls), 4)},
                          6, 0)},
                  12);
}

Node openContent(BuildContext& context, const QImage& art, const Scene& s) {
    std::vector<Node> tabs;
    for (const char* t : {"Home", "Shelf", "Clipboard", "Focus", "Game", "Agenda"}) tabs.push_back(chip("sparkles", t, t[0] == 'H'));
    std::vector<Node> widgets;
    for (int i = 0; i < 12; ++i) widgets.push_back(widget(i));
    std::vector<Node> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(row(i));
    Node content = vstack({hstack(std::move(tabs), 6),
                           hstack({player(context, art, s), vstack(std::move(rows), 2)
                                                                    .offset(s.shifted ? 12 : 0, 0)
                                                                    .opacity(s.shifted ? 0.5 : 1)
                                                                    .animation(Animation::easeInOut(1), s.shifted)},
                                  16),
                           hstack(std::move(widgets), 6)},
                          10)
                       .padding(22, 12);
    return content;
}

Node openNotch(BuildContext& context, const QImage& art, const Scene& s) {
    Node content = openContent(context, art, s);
    // The content is taller than the body; the body is black all the same.
    Node body = zstack({color(Qt::black), content.frame(690, 216, align::top)}, align::top)
                    .frame(690, 216)
                    .clipShape(NotchShape{11, 24, 0}.spec())
                    .shadow(QColor(0, 0, 0, 140), 14, 0, 6)
                    .testTag("notch");
    return zstack({body}, align::top).frame(730, 236, align::top);
}

int count(Element& e) {
    int n = 1;
    for (auto& c : e.children) n += count(*c);
    return n;
}

// What a widget's paint event does with the area it was given.
void paintArea(ViewHost& host, QImage& target, QRectF& damage) {
    if (damage.isEmpty()) return;
    QPainter p(&target);
    p.setClipRect(damage.toAlignedRect());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(damage, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    host.render(p);
    damage = QRectF();
}

// Shows a host's tree to a screen reader that has had its first look; the
// widget is never shown, nothing paints through it.
std::unique_ptr<ViewWidget> exposeTree(ViewHost& host, ManualMainQueue& queue, double dpr) {
    auto reader = std::make_unique<ViewWidget>(host);
    host.setDevicePixelRatio(dpr);
    queue.runPending();
    QAccessible::queryAccessibleInterface(reader.get())->childCount();
    return reader;
}

// A host of the tree and an image to paint it into, as a panel would: only
// what the host says changed is painted.
struct Stage {
    ManualMainQueue queue;
    QImage art{144, 144, QImage::Format_ARGB32_Premultiplied};
    Scene scene;
    int builds = 0;
    std::shared_ptr<CountingMeasurer> measurer = std::make_shared<CountingMeasurer>();
    ViewHost host;
    QImage target;
    QRectF damage;
    std::unique_ptr<ViewWidget> reader;

    explicit Stage(double dpr)
        : host(queue, [this](BuildContext& c) { ++builds; return openNotch(c, art, scene); }, QSizeF(730, 236), measurer),
          target(QSize(730, 236) * dpr, QImage::Format_ARGB32_Premultiplied) {
        art.fill(QColor(200, 80, 60));
        target.setDevicePixelRatio(dpr);
        host.setDevicePixelRatio(dpr);
        QObject::connect(&host, &ViewHost::needsDisplay, [this] { damage = QRectF(0, 0, 730, 236); });
        QObject::connect(&host, &ViewHost::needsDisplayIn, [this](const QRectF& r) { damage |= r; });
        host.rebuild();
        paintAll();
    }
    void paintAll() {
        damage = QRectF(0, 0, 730, 236);
        paintDamage();
    }
    void paintDamage() { paintArea(host, target, damage); }
};

QImage onGrey(const QImage& picture) {
    QImage out(picture.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(picture.devicePixelRatio());
    out.fill(QColor(64, 64, 64));
    QPainter(&out).drawImage(0, 0, picture);
    return out;
}

// The notch's root view (body, clip, transitions) around the content above,
// opened the way a panel opens it: the open spring, from the collapsed
// notch showing an artwork and a spectrum.
struct EmptyStore final : DefaultsStore {
    QVariant value(const QString&) const override { return {}; }
    void setValue(const QString&, const QVariant&) override {}
};

struct OpeningStage {
    ManualMainQueue queue;
    EmptyStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QImage art{144, 144, QImage::Format_ARGB32_Premultiplied};
    Scene scene;
    ContentView::Inputs in;
    ViewHost host;
    QImage target;
    QRectF damage;

    OpeningStage(double dpr, bool shadow)
        : host(queue, [this](BuildContext& c) { return ContentView::body(in, settings, c); }, notchPanelSize),
          target((notchPanelSize * dpr).toSize(), QImage::Format_ARGB32_Premultiplied) {
        art.fill(QColor(200, 80, 60));
        settings.set(key::enableShadow, shadow);
        in.contentSize = QSizeF(185 + 2 * 32, 32);
        in.topCornerRadius = cornerRadiusInsets::closed.top;
        in.bottomCornerRadius = cornerRadiusInsets::closed.bottom;
        in.closedContent = [this](BuildContext&, const NotchEnvironment&) {
            const auto bars = [](QPainter& p, const QRectF& r, Seconds now, const std::vector<double>&) {
                for (int i = 0; i < 4; ++i) {
                    const double h = r.height() * (0.6 + 0.4 * std::sin(now * (3 + i)));
                    p.fillRect(QRectF(r.x() + i * r.width() / 4, r.center().y() - h / 2, r.width() / 7, h), Qt::white);
                }
            };
            return hstack({image(art, true).frame(20, 20).clipShape(ShapeSpec::roundedRect(4)), spacer(),
                           customPaint(bars).timeline(1.0 / 30).frame(18, 14)},
                          0)
                .padding(6, 0)
                .frame(in.contentSize.width(), 32);
        };
        in.openContent = [this](BuildContext& c, const NotchEnvironment&) {
            return openContent(c, art, scene).frame(openNotchSize.width(), openNotchSize.height(), align::top);
        };
        target.setDevicePixelRatio(dpr);
        host.setDevicePixelRatio(dpr);
        QObject::connect(&host, &ViewHost::needsDisplay, [this] { damage = QRectF(QPointF(), notchPanelSize); });
        QObject::connect(&host, &ViewHost::needsDisplayIn, [this](const QRectF& r) { damage |= r; });
        host.rebuild();
        paint();
    }
    void open() {
        in.notchState = NotchState::open;
        in.contentSize = openNotchSize;
        in.topCornerRadius = cornerRadiusInsets::opened.top;
        in.bottomCornerRadius = cornerRadiusInsets::opened.bottom;
        host.animateNextRebuild(curveOf(animation::notchOpen));
        host.flush();
    }
    void paint() { paintArea(host, target, damage); }
    std::unique_ptr<ViewWidget> reader;
};

struct OpeningFrames {
    double first = 0;     // ms of CPU: the open's rebuild and its first paint
    double frame = 0;     // ms of CPU: a frame after it, with its paint
    double host = 0;      // of which the host's part
    double presented = 0; // 60 Hz refreshes of the settle time that had a new frame
    double refreshes = 0; // refreshes of the settle time
};

// Runs an opening on a clock that moves by what each frame costs: the next
// frame comes 17 ms (the queue's 1/60 s) after the host's part of a frame,
// or when the paint ends if that is later, as on a core of its own.
OpeningFrames openingFrames(double dpr, bool shadow, bool firstInProcess, bool treeExposed = false) {
    OpeningStage s(dpr, shadow);
    if (treeExposed) s.reader = exposeTree(s.host, s.queue, dpr);
    if (!firstInProcess) {
        // What an earlier opening leaves: the open content's texts measured, its glyphs drawn.
        s.open();
        s.paint();
        s.host.finishAnimations();
        s.paint();
        s.in.notchState = NotchState::closed;
        s.in.contentSize = QSizeF(185 + 2 * 32, 32);
        s.in.topCornerRadius = cornerRadiusInsets::closed.top;
        s.in.bottomCornerRadius = cornerRadiusInsets::closed.bottom;
        s.host.rebuild();
        s.host.finishAnimations();
        s.paint();
    }
    const auto& spring = animation::notchOpen;
    const Animation curve = Animation::spring(spring.response, spring.dampingFraction, spring.blendDuration);
    AnimatedValue probe({0.0});
    probe.retarget({1.0}, &curve, 0);
    double settle = 0;
    while (probe.isMoving(settle)) settle += 0.001;

    OpeningFrames out;
    out.refreshes = std::floor(settle * 60);
    auto& clock = s.queue.manualClock();
    const double start = clock.mono;
    const auto elapse = [&](double ms) {
        clock.mono += ms / 1000;
        clock.wall += ms / 1000;
    };
    Span host, paint;
    host.add([&] { s.open(); });
    paint.add([&] { s.paint(); });
    out.first = host.cpu + paint.cpu;
    std::set<int> refreshes;
    const auto present = [&](double hostMs, double paintMs) {
        // The frame's timer was set as its host part ended.
        elapse(hostMs + paintMs);
        const double at = clock.mono - start;
        if (at <= settle) refreshes.insert(int(at * 60));
        elapse(std::max(0.0, 17 - paintMs));
    };
    present(host.cpu, paint.cpu);
    Span frames;
    int n = 0;
    while (s.host.isAnimating() && n < 120) {
        Span h, p;
        h.add([&] { s.queue.runPending(); });
        p.add([&] { s.paint(); });
        present(h.cpu, p.cpu);
        // BENCH_VIEW_PNG=<folder>: a frame of the motion and the last, for a look.
        if (const QByteArray dir = qgetenv("BENCH_VIEW_PNG"); !dir.isEmpty() && firstInProcess && !shadow &&
            (n == 4 || !s.host.isAnimating()))
            onGrey(s.target).save(QString::fromLocal8Bit(dir) +
                                  QString("/opening-%1-%2x.png").arg(n == 4 ? "moving" : "open").arg(dpr));
        frames.cpu += h.cpu + p.cpu;
        frames.wall += h.cpu;
        ++n;
    }
    if (const QByteArray dir = qgetenv("BENCH_VIEW_PNG"); !dir.isEmpty() && firstInProcess && !shadow)
        onGrey(s.host.renderImage(dpr)).save(QString::fromLocal8Bit(dir) + QString("/opening-fresh-%1x.png").arg(dpr));
    out.frame = frames.cpu / std::max(n, 1);
    out.host = frames.wall / std::max(n, 1);
    out.presented = double(refreshes.size());
    return out;
}


struct ChangeFrame {
    double build, paint, cpu;
};

ChangeFrame changeFrames(double dpr, int frames, bool treeExposed = false) {
    Stage s(dpr);
    if (treeExposed) s.reader = exposeTree(s.host, s.queue, dpr);
    Span build, paint;
    for (int i = 0; i < frames; ++i) {
        s.scene.progress = 0.3 + 0.001 * i;
        s.queue.manualClock().mono += 1.0 / 60; // a rebuild per frame, no timer run
        build.add([&] { s.host.rebuild(); });
        paint.add([&] { s.paintAll(); });
    }
    // BENCH_VIEW_PNG=<folder>: the last frame, for a look.
    if (const QByteArray dir = qgetenv("BENCH_VIEW_PNG"); !dir.isEmpty())
        onGrey(s.target).save(QString::fromLocal8Bit(dir) + QString("/change-%1x.png").arg(dpr));
    return {build.wall / frames, paint.wall / frames, (build.cpu + paint.cpu) / frames};
}

struct MovingFrame {
    double cpu, wall, measured, rebuilds;
    double host = 0, paint = 0; // CPU of the host's frame and of its paint
};

MovingFrame animationFrames(double dpr) {
    Stage s(dpr);
    s.scene.shifted = true;
    s.host.rebuild();
    s.paintDamage();
    const long calls = s.measurer->calls;
    const int builds = s.builds;
    Span host, paint;
    int frames = 0;
    for (; frames < 55 && s.host.isAnimating(); ++frames) {
        host.add([&] { s.queue.advance(1.0 / 60); });
        paint.add([&] { s.paintDamage(); });
    }
    frames = std::max(frames, 1);
    return {(host.cpu + paint.cpu) / frames, (host.wall + paint.wall) / frames,
            double(s.measurer->calls - calls) / frames, double(s.builds - builds) / frames, host.cpu / frames,
            paint.cpu / frames};
}

// Per repaint of the title; the title asks for as many a second as it moves
// device pixels (`repaints`).
MovingFrame scrollingFrames(double dpr, int frames, double* repaints) {
    Stage s(dpr);
    s.scene.scrolling = true;
    s.scene.title = QString("A song whose title goes on and on past the end of its box ").repeated(3).left(120);
    s.host.rebuild();
    int painted = 0;
    QObject::connect(&s.host, &ViewHost::needsDisplayIn, [&] { ++painted; });
    QObject::connect(&s.host, &ViewHost::needsDisplay, [&] { ++painted; });
    // Past the rest at the start of a pass, and the first frames' caches.
    for (int i = 0; i < 120; ++i) {
        s.queue.advance(1.0 / 60);
        s.paintDamage();
    }
    const long calls = s.measurer->calls;
    const int builds = s.builds;
    painted = 0;
    Span span;
    for (int i = 0; i < frames; ++i) {
        span.add([&] {
            s.queue.advance(1.0 / 60);
            s.paintDamage();
        });
    }
    *repaints = painted * 60.0 / frames;
    frames = std::max(painted, 1);
    if (const QByteArray dir = qgetenv("BENCH_VIEW_PNG"); !dir.isEmpty())
        onGrey(s.target).save(QString::fromLocal8Bit(dir) + QString("/scrolling-%1x.png").arg(dpr));
    return {span.cpu / frames, span.wall / frames, double(s.measurer->calls - calls) / frames,
            double(s.builds - builds) / frames};
}

double plainFill(double dpr, int frames) {
    QImage target(QSize(730, 236) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    Span span;
    for (int i = 0; i < frames; ++i) {
        span.add([&] {
            target.fill(Qt::transparent);
            QPainter p(&target);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(20, 0, 690, 216), QColor(0, 0, 0, 255 - i % 2));
        });
    }
    return span.cpu / frames;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // A second argument runs one kind of frame only (for a profiler): change,
    // animation, scrolling, opening or accessible (the openings and change
    // frames with the accessible tree exposed).
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&](const char* kind) { return only.empty() || only == kind; };
    // A third, a scale only (1 or 2).
    std::vector<double> scales{1.0, 2.0};
    if (argc > 3) scales = {std::atof(argv[3])};
    // First, while nothing of the open content has been measured or drawn
    // in this process: the first opening at a scale pays for its texts and glyphs.
    if (runs("opening")) {
        for (double dpr : scales) {
            for (const bool shadow : {false, true}) {
                const OpeningFrames first = openingFrames(dpr, shadow, true);
                const OpeningFrames later = openingFrames(dpr, shadow, false);
                std::printf("%.0fx opening%s: first of the process %.1f ms, then %.3f ms a frame (the host's part "
                            "%.3f ms), %.0f of %.0f refreshes shown; a later one %.1f ms, then %.3f ms a frame (%.3f "
                            "ms), %.0f of %.0f shown\n",
                            dpr, shadow ? " (shadow on)" : "", first.first, first.frame, first.host, first.presented,
                            first.refreshes, later.first, later.frame, later.host, later.presented, later.refreshes);
            }
        }
    }
    // A later opening and change frames with and without a screen reader
    // listening, in pairs taken one after the other so that both meet the
    // same machine; the median of the pairs' differences.
    if (runs("opening") || runs("accessible")) {
        long events = 0;
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const auto exposed = [&events](const auto& measure) {
            exposeAccessibleTreeWithoutClient([&events](QAccessibleEvent*) { ++events; });
            const double ms = measure(true);
            exposeAccessibleTreeWithoutClient({});
            return ms;
        };
        for (double dpr : scales) {
            std::vector<double> plain, shown, extra;
            const auto pairs = [&](const char* what, int rounds, const auto& measure) {
                plain.clear(), shown.clear(), extra.clear();
                for (int round = 0; round < rounds; ++round) {
                    const double a = measure(false), b = exposed(measure);
                    plain.push_back(a), shown.push_back(b), extra.push_back((b - a) / a * 100);
                }
                std::printf("%.0fx %s with the accessible tree exposed: %.3f ms against %.3f ms without (median of "
                            "%d pairs' differences %+.1f %%)\n",
                            dpr, what, median(shown), median(plain), rounds, median(extra));
            };
            pairs("opening frame", 25, [&](bool tree) { return openingFrames(dpr, false, false, tree).frame; });
            // A rebuild with a change: the tree is read again and compared.
            pairs("change frame (CPU)", 25,
                  [&](bool tree) { return changeFrames(dpr, std::max(1, frames / 4), tree).cpu; });
            // What a rebuild adds while a reader listens: picking the objects out of the built tree.
            Stage s(dpr);
            size_t objects = 0;
            Span read;
            for (int i = 0; i < frames; ++i) read.add([&] { objects = accessibleObjects(*s.host.root()).size(); });
            std::printf("%.0fx reading the accessible tree of %d nodes: %.3f ms (%zu objects at the top)\n", dpr,
                        count(*s.host.root()), read.cpu / frames, objects);
        }
        std::printf("accessible events told during those openings: %ld\n", events);
    }
    {
        Stage warm(1); // fonts, symbols
        std::printf("nodes in the tree: %d\n", count(*warm.host.root()));
    }
    changeFrames(1, 10);
    for (double dpr : scales) {
        if (runs("change")) {
            const ChangeFrame c = changeFrames(dpr, frames);
            const double fill = plainFill(dpr, frames);
            std::printf("%.0fx change frame: build+layout %.3f ms, paint %.3f ms, total %.3f ms (CPU %.3f ms); "
                        "plain fill %.3f ms; ratio %.1f\n",
                        dpr, c.build, c.paint, c.build + c.paint, c.cpu, fill, c.cpu / fill);
        }
        if (runs("animation")) {
            const MovingFrame a = animationFrames(dpr);
            std::printf("%.0fx animation frame: CPU %.3f ms (wall %.3f ms; the host's frame %.3f ms, its paint "
                        "%.3f ms); texts measured per frame %.1f, rebuilds per frame %.2f\n",
                        dpr, a.cpu, a.wall, a.host, a.paint, a.measured, a.rebuilds);
        }
        if (runs("scrolling")) {
            double perSecond = 0;
            const MovingFrame m = scrollingFrames(dpr, frames, &perSecond);
            std::printf("%.0fx scrolling-title repaint: CPU %.3f ms (wall %.3f ms), %.0f a second: %.2f %% of a core "
                        "in the view layer; texts measured per repaint %.1f\n",
                        dpr, m.cpu, m.wall, perSecond, m.cpu * perSecond / 10, m.measured);
        }
    }
    std::printf("targets: a 2x change frame under 8 ms; an animation frame measures no text; a 2x animation frame "
                "under 4 ms; an opening shows at least 80 %% of the refreshes; an opening frame with the accessible tree exposed at most 5 %% "
                "dearer\n");
    return 0;
}
