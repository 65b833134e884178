#pragma once

// The typed D-Bus layer every bus adapter is written on.
//
// Calls and signals go through the proxies generated from interfaces/*.xml
// (include "platform/dbus/<interface name>.h"; the class is the interface
// name in camel case plus "Interface"). Properties go through PropertyWatch,
// which takes the expected types from the same XML. Never call a proxy's
// property getters: each one is a blocking round trip.
//
// The bus always comes from the caller (tests hand in a private bus), and
// each adapter names its own logging category: replies that fail and values
// that are dropped are warnings there, on standard error only. A service
// that is not on the bus at all (UPower, BlueZ or NetworkManager on a
// machine without them, or no system bus) is optional: that is said once
// per service and adapter, to the absence log (setAbsenceLog).
//
//   Q_LOGGING_CATEGORY(upowerLog, "tarnwick.dbus.upower")
//
//   // A call: proxy methods are asynchronous; onReply logs a failure.
//   auto* upower = new OrgFreedesktopUPowerInterface("org.freedesktop.UPower", "/org/freedesktop/UPower", bus, this);
//   dbus::onReply(upower->GetDisplayDevice(), this, upowerLog(),
//                 [this](const QDBusObjectPath& device) { follow(device.path()); });
//
//   // A signal: typed connects only.
//   connect(upower, &OrgFreedesktopUPowerInterface::DeviceAdded, this, &Battery::deviceAdded);
//
//   // A read that the peer's signals may overtake (or be overtaken by):
//   // callInOrder takes the answer in order with them.
//   dbus::callInOrder<QStringList>(bus, QDBusMessage::createMethodCall(…, "ListNames"), this, log(),
//                                  [this](const QStringList& names) { … });
//
//   // Properties: PropertiesChanged from the moment the watch is made, a
//   // GetAll whenever asked. A value of another type than the XML's is logged
//   // and dropped (a number of another width is taken when it fits); get<T>()
//   // stays empty until a good one arrives.
//   auto* device = new dbus::PropertyWatch(bus, "org.freedesktop.UPower", path,
//                                          dbus::interface<OrgFreedesktopUPowerDeviceInterface>(), upowerLog(), this);
//   connect(device, &dbus::PropertyWatch::changed, this, [this, device](const QStringList& names) {
//       if (auto percent = device->get<double>("Percentage")) show(*percent);
//   });
//   connect(device, &dbus::PropertyWatch::failed, this, [this] { reportUnavailable(); });
//   device->refresh();
//
//   // Objects under an ObjectManager (BlueZ): GetManagedObjects now,
//   // InterfacesAdded/Removed after, one PropertyWatch per object and interface.
//   auto* objects = new dbus::ObjectWatch(bus, "org.bluez", "/",
//       {dbus::interface<OrgBluezDevice1Interface>(), dbus::interface<OrgBluezBattery1Interface>()}, bluezLog(), this);
//   connect(objects, &dbus::ObjectWatch::added, this, [this](dbus::PropertyWatch* properties) { … });
//   connect(objects, &dbus::ObjectWatch::removed, this, [this](const QString& path, const QString& interface) { … });
//   objects->start();

#include "platform/dbus/dbus_types.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class OrgFreedesktopDBusObjectManagerInterface;

namespace tw::dbus {

// One interface as its generated proxy describes it: the name and the
// declared property types, plus any property the XML cannot declare.
struct Interface {
    QString name;
    const QMetaObject* proxy = nullptr;
    QList<std::pair<QString, QMetaType>> extra;
};
template <typename Proxy>
Interface interface(QList<std::pair<QString, QMetaType>> extra = {}) {
    return {QString::fromLatin1(Proxy::staticInterfaceName()), &Proxy::staticMetaObject, std::move(extra)};
}

// Qt waits on a call it could not send when a signal is connected after the
// bus has gone (a watcher made late in a logout), and libdbus ends the
// process over that unless its argument checks only warn: set before the
// first connection, so an end from outside still writes what was waiting.
// A choice already in the environment is kept.
void keepRunningWhenABusGoes();

// Where the absence of a service is said: the app hands in its log. Until
// then it is said at info level in the adapter's category.
void setAbsenceLog(std::function<void(const QString& category, const QString& line)> log);

// A service said absent since launch: the logging category of the adapter
// that found it so, and whether the bus itself was missing.
struct Absence {
    QString category;
    bool noBus = false;
};
// One per category, sorted by it.
std::vector<Absence> absences();

namespace detail {
// Said of every service of a bus that is not there.
extern const QString noBus;
// The peer is not there: no such name on the bus, a service the bus could
// not start, or no bus.
bool isAbsence(const QDBusError& error);
// Says `line` to the absence log unless it was said for this category before.
void sayAbsentOnce(const QLoggingCategory& log, const QString& line);
// A failed reply: a warning, or for an absent peer, a line said once.
void reportFailure(const QLoggingCategory& log, const QDBusError& error);

template <typename... T, typename Handler>
void deliver(const QDBusPendingReply<T...>& reply, const QLoggingCategory& log, const Handler& handler,
             const std::function<void(const QDBusError&)>& onError) {
    static_assert(sizeof...(T) <= 1, "replies of at most one value");
    if (reply.isError()) {
        reportFailure(log, reply.error());
        if (onError) onError(reply.error());
        return;
    }
    if constexpr (sizeof...(T) == 0)
        handler();
    else
        handler(reply.value());
}

// Sends `call` with its answer queued the moment it arrives, in order with
// the signals around it; `taken` gets the reply, or the error as a message.
void sendInOrder(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                 std::function<void(const QDBusMessage&)> taken);
} // namespace detail

// Runs `handler` with the reply's value when the call succeeds; logs the
// error to `log` (and runs `onError`, if given) when it fails. A reply of the
// wrong signature is a failure. `context` going away cancels both.
template <typename... T, typename Handler>
void onReply(const QDBusPendingReply<T...>& reply, QObject* context, const QLoggingCategory& log, Handler handler,
             std::function<void(const QDBusError&)> onError = {}) {
    auto* watcher = new QDBusPendingCallWatcher(reply, context);
    const QLoggingCategory* category = &log;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [category, handler = std::move(handler), onError = std::move(onError)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         detail::deliver(QDBusPendingReply<T...>(*w), *category, handler, onError);
                     });
}

// As onReply, for a read whose answer must be taken in order with the
// peer's signals: a watcher made after the call was sent can be too late,
// and then queues the answer behind a change that came after it (an old
// value would overwrite the new one).
template <typename... T, typename Handler>
void callInOrder(const QDBusConnection& bus, const QDBusMessage& call, QObject* context, const QLoggingCategory& log,
                 Handler handler, std::function<void(const QDBusError&)> onError = {}) {
    const QLoggingCategory* category = &log;
    detail::sendInOrder(bus, call, context,
                        [category, handler = std::move(handler), onError = std::move(onError)](const QDBusMessage& answer) {
                            detail::deliver(QDBusPendingReply<T...>(answer), *category, handler, onError);
                        });
}

// The properties of one interface of one object, checked against the types
// its generated proxy declares. The watch follows PropertiesChanged from the
// moment it is made, so no read, early or late, can leave it unfollowed.
class PropertyWatch : public QObject {
    Q_OBJECT
public:
    PropertyWatch(const QDBusConnection& bus, const QString& service, const QString& path, const Interface& interface,
                  const QLoggingCategory& log, QObject* parent = nullptr);
    ~PropertyWatch() override;

    // Reads every property (a GetAll replaces what was known), in order with
    // the changes signalled around it; `done` runs after the reply is taken,
    // with false when the call failed.
    void refresh(std::function<void(bool ok)> done = {});
    // Asks the peer to set a property; what it makes of it comes back as a change.
    void set(const QString& name, const QVariant& value);

    const QString& service() const { return service_; }
    const QString& path() const { return path_; }
    const QString& interfaceName() const { return interface_; }

    // Checked values only: a property never received, or received with the
    // wrong type, has none.
    bool has(const QString& name) const { return values_.contains(name); }
    QVariant value(const QString& name) const { return values_.value(name); }
    const QVariantMap& values() const { return values_; }
    template <typename T>
    std::optional<T> get(const QString& name) const {
        const auto found = values_.constFind(name);
        if (found == values_.constEnd() || found->metaType() != QMetaType::fromType<T>()) return std::nullopt;
        return found->template value<T>();
    }

signals:
    // The properties that arrived, changed or went, once per reply or signal.
    void changed(const QStringList& names);
    // A read failed (the peer is gone, or does not have this interface).
    void failed(const QDBusError& error);

private:
    friend class ObjectWatch;
    // Changes handed in by an ObjectWatch, which follows every object at once.
    struct HandedIn {};
    PropertyWatch(HandedIn, const QDBusConnection& bus, const QString& service, const QString& path,
                  const Interface& interface, const QLoggingCategory& log);

    Q_SLOT void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    // Takes values read elsewhere or signalled, checked like the others.
    void take(const QVariantMap& values, const QStringList& invalidated = {});
    QDBusMessage propertiesCall(const QString& method) const;
    void merge(const QVariantMap& values, bool replaceAll);
    void readOne(const QString& name);

    QDBusConnection bus_;
    QString service_;
    QString path_;
    QString interface_;
    const QLoggingCategory* log_;
    std::map<QString, QMetaType> expected_;
    QVariantMap values_;
};

// Every object under an ObjectManager that has one of the given interfaces.
class ObjectWatch : public QObject {
    Q_OBJECT
public:
    ObjectWatch(const QDBusConnection& bus, const QString& service, const QString& root,
                const QList<Interface>& interfaces, const QLoggingCategory& log, QObject* parent = nullptr);
    ~ObjectWatch() override;

    // Asks for every object once; InterfacesAdded/Removed and the
    // PropertiesChanged of every object are followed from construction.
    void start();

    // The watch of one object's interface; null when it is not there.
    PropertyWatch* find(const QString& path, const QString& interface) const;
    // Every object path that has `interface`, sorted.
    QStringList paths(const QString& interface) const;

signals:
    // An object gained one of the interfaces; `properties` holds its first values.
    void added(tw::dbus::PropertyWatch* properties);
    // An object lost one; its watch is deleted after this returns.
    void removed(const QString& path, const QString& interface);
    void failed(const QDBusError& error);

private:
    Q_SLOT void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                                  const QDBusMessage& message);
    void addInterfaces(const QString& path, const InterfaceProperties& interfaces);
    void removeInterfaces(const QString& path, const QStringList& interfaces);

    QDBusConnection bus_;
    QString service_;
    const QLoggingCategory* log_;
    std::map<QString, Interface> interfaces_;
    std::map<std::pair<QString, QString>, std::unique_ptr<PropertyWatch>> objects_;
    OrgFreedesktopDBusObjectManagerInterface* manager_ = nullptr;
};

} // namespace tw::dbus
