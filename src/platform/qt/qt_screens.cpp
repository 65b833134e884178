/*
 * Describes the connected screens and reports when they change. describe collects the connector
 * names of a whole list, has numbersFor turn them into unique numbers, and returns one entry per
 * screen in the same order, which mainScreen relies on to find the primary by index. Nothing is
 * cached: each query reads Qt again, and changed tells listeners only that they should ask anew.
 */
#include "platform/qt/qt_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <set>

namespace tw {

namespace {
// FNV-1a: the same connector gives the same number in every run.
quint32 connectorHash(const QString& connector) {
    quint32 hash = 2166136261u;
    for (const char byte : connector.toUtf8()) {
        // char may be signed; without the cast a byte above 127 would be sign-extended and flip
        // the upper 24 bits as well.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return hash;
}
} // namespace

QtScreens::QtScreens(QObject* parent) : Screens(parent) {
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &Screens::changed);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
}

void QtScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &Screens::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &Screens::changed);
}

std::vector<quint32> QtScreens::numbersFor(const QStringList& connectors) {
    std::vector<quint32> numbers;
    std::set<quint32> taken;
    for (const QString& connector : connectors) {
        // A number already taken moves up to the next free one. Two equal names that hash to h get
        // h and h + 1, so a number can depend on the names listed before it.
        quint32 number = connectorHash(connector);
        while (!taken.insert(number).second) ++number;
        numbers.push_back(number);
    }
    return numbers;
}

std::vector<ScreenInfo> QtScreens::describe(const QList<QScreen*>& list) const {
    QStringList connectors;
    for (QScreen* screen : list) connectors << screen->name();
    const std::vector<quint32> numbers = numbersFor(connectors);

    std::vector<ScreenInfo> result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QScreen* screen = list[i];
        ScreenInfo info;
        info.name = screen->model().trimmed().isEmpty() ? screen->name() : screen->model().trimmed();
        info.number = numbers[size_t(i)];
        info.frame = QRectF(screen->geometry());
        info.visibleFrame = QRectF(screen->availableGeometry());
        result.push_back(std::move(info));
    }
    return result;
}

std::vector<ScreenInfo> QtScreens::screens() const { return describe(QGuiApplication::screens()); }

std::optional<ScreenInfo> QtScreens::mainScreen() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    const QList<QScreen*> list = QGuiApplication::screens();
    // The whole list is described, not just the primary, because a clash with another screen can
    // shift its number; described alone, it could get a different number here than in screens().
    const std::vector<ScreenInfo> all = describe(list);
    const qsizetype index = list.indexOf(primary);
    if (index < 0) return std::nullopt;
    return all[size_t(index)];
}

std::optional<QPointF> QtScreens::pointerLocation() const { return QPointF(QCursor::pos()); }

} // namespace tw
