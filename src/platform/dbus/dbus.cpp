/*
 * Mirrors the properties of D-Bus objects in this process and sends calls so that their answers
 * keep their order among the signals. A PropertyWatch holds the checked values of one interface on
 * one object; an ObjectWatch finds a service's objects, owns a PropertyWatch for each followed
 * interface and hands it its changes. Signals and answers all run through merge(), which checks
 * each value against its declared type and emits changed() only for real differences. Failed calls
 * can be sorted into absences, said once per category and line, and warnings. The absence record
 * is shared by the whole process under one mutex.
 */
#include "platform/dbus/dbus.h"

#include "platform/dbus/org.freedesktop.DBus.ObjectManager.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMetaProperty>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace tw::dbus {

// Both watch constructors call this before they connect anything; the flag makes later calls, from
// whatever thread, do nothing.
void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
        qDBusRegisterMetaType<PropertyMapList>();
        // QtDBus finds the types of a proxy's signals by name, and Qt knows a
        // type's name only once it is registered. QtDBus registers its own
        // types on the first call it makes, so until then a signal that
        // carries a path (InterfacesAdded) is silently left unconnected.
        qRegisterMetaType<QDBusObjectPath>();
        qRegisterMetaType<QDBusSignature>();
        qRegisterMetaType<QDBusVariant>();
        qRegisterMetaType<QDBusUnixFileDescriptor>();
        // The lookup goes by spelling, so these are registered under the qualified name as a
        // string too.
        qRegisterMetaType<InterfaceProperties>("tw::dbus::InterfaceProperties");
        qRegisterMetaType<ManagedObjects>("tw::dbus::ManagedObjects");
        qRegisterMetaType<PropertyMapList>("tw::dbus::PropertyMapList");
    });
}

namespace {
// Without a bus nothing can be followed, which is said once.
void followFailed(const QLoggingCategory& log, const QDBusConnection& bus, const QString& what) {
    if (!bus.isConnected()) detail::sayAbsentOnce(log, detail::noBus);
    else qCWarning(log).noquote() << "Cannot follow the changes of" << what << bus.lastError().message();
}

// Peels variants until a plain value is left, as a peer may nest one inside another.
QVariant unwrapped(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return unwrapped(value.value<QDBusVariant>().variant());
    return value;
}

// Names the received type for the log: the D-Bus signature where there is one, else Qt's type
// name, and "nothing" for an invalid value.
QString signatureOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) return value.value<QDBusArgument>().currentSignature();
    if (const char* signature = QDBusMetaType::typeToSignature(value.metaType()))
        return QString::fromLatin1(signature);
    return QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "nothing");
}

// Besides naming the expected type in the log, this is what checked() compares a raw argument's
// signature with.
QString signatureOf(QMetaType type) {
    const char* signature = QDBusMetaType::typeToSignature(type);
    return QString::fromLatin1(signature ? signature : type.name());
}

// Bool is left out on purpose of the conversion: a bool is not taken for a number, nor a number
// for a bool. The list has to match the cases of fittedNumber(), or a type named only here would
// have its values dropped.
bool isNumber(QMetaType type) {
    switch (type.id()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number of another width, when its value fits the declared type.
template <typename T>
std::optional<QVariant> fitted(const QVariant& value) {
    using Limits = std::numeric_limits<T>;
    // Only integers get here, since a double meant for a double has already passed checked() by
    // its equal type. Unsigned 64-bit values go their own way because the upper half of their
    // range does not fit a qint64.
    if constexpr (std::is_floating_point_v<T>) {
        if (value.metaType().id() == QMetaType::ULongLong) return QVariant::fromValue(T(value.toULongLong()));
        return QVariant::fromValue(T(value.toLongLong()));
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Double: {
            // Rounded before the range check, so the check sees the value that will be stored. For
            // a uchar, 254.6 becomes 255 and fits, while 255.5 becomes 256, which is 2^8, and is
            // refused. Casting a double outside the target's range would be undefined.
            const double d = std::round(value.toDouble());
            // 2^digits is the first value past the top; every bound here is exact in a double.
            if (!std::isfinite(d) || d < double(Limits::min()) || d >= std::ldexp(1.0, Limits::digits))
                return std::nullopt;
            return QVariant::fromValue(T(d));
        }
        // Compared as unsigned, for a value above the qint64 maximum would turn negative in the
        // branch below.
        case QMetaType::ULongLong: {
            const quint64 u = value.toULongLong();
            if (u > quint64(Limits::max())) return std::nullopt;
            return QVariant::fromValue(T(u));
        }
        default: {
            // Every remaining integer type fits a qint64. Negative values are settled first, so
            // the cast to unsigned in the second check only meets positive ones: for a ushort, -1
            // stops at the first check and 70000 at the second, while 300 passes.
            const qint64 s = value.toLongLong();
            if (s < 0 && (!Limits::is_signed || s < qint64(Limits::min()))) return std::nullopt;
            if (s > 0 && quint64(s) > quint64(Limits::max())) return std::nullopt;
            return QVariant::fromValue(T(s));
        }
        }
    }
}

// Turns the type known only at run time into the template's parameter.
std::optional<QVariant> fittedNumber(const QVariant& value, QMetaType type) {
    switch (type.id()) {
    case QMetaType::UChar: return fitted<uchar>(value);
    case QMetaType::Short: return fitted<short>(value);
    case QMetaType::UShort: return fitted<ushort>(value);
    case QMetaType::Int: return fitted<int>(value);
    case QMetaType::UInt: return fitted<uint>(value);
    case QMetaType::LongLong: return fitted<qlonglong>(value);
    case QMetaType::ULongLong: return fitted<qulonglong>(value);
    case QMetaType::Double: return fitted<double>(value);
    default: return std::nullopt;
    }
}

// The value as `type`, or nothing when it is of another type.
std::optional<QVariant> checked(const QVariant& raw, QMetaType type) {
    // Three ways in, tried in order: the exact type, a still marshalled argument of the same
    // signature, and a number that fits. Anything else is refused; a string of digits, for
    // instance, does not become a number.
    const QVariant value = unwrapped(raw);
    if (value.metaType() == type) return value;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // Compared before demarshalling, so that the argument is read only as the layout it really
        // has.
        if (argument.currentSignature() != signatureOf(type)) return std::nullopt;
        // Default-constructed in the wanted type, which gives demarshall() storage to fill through
        // data().
        QVariant result(type);
        if (!QDBusMetaType::demarshall(argument, type, result.data())) return std::nullopt;
        return result;
    }
    if (isNumber(value.metaType()) && isNumber(type)) return fittedNumber(value, type);
    return std::nullopt;
}

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The answer of one call sent in order; gone once it has been taken.
class OrderedAnswer : public QObject {
    Q_OBJECT
public:
    // The parent is the caller's context: when that dies first, this object goes with it and the
    // callback is never run, so a callback may capture the context itself.
    OrderedAnswer(std::function<void(const QDBusMessage&)> taken, QObject* parent)
        : QObject(parent), taken_(std::move(taken)) {}

    // sendInOrder() names both slots as strings, so a changed name or parameter here would show
    // only at run time. An error is turned into an error message, which leaves the callback one
    // form to handle.
    Q_SLOT void reply(const QDBusMessage& message) { finish(message); }
    Q_SLOT void error(const QDBusError& error) { finish(QDBusMessage::createError(error)); }

private:
    void finish(const QDBusMessage& message) {
        if (!taken_) return;
        // Moved out first: a second answer finds `taken_` empty, and the function outlives this
        // object should the callback delete the context. Nothing of this object is touched after
        // the call.
        auto taken = std::exchange(taken_, {});
        deleteLater();
        taken(message);
    }
    std::function<void(const QDBusMessage&)> taken_;
};

} // namespace

// A value already set is kept, even an empty one. It has to run before libdbus reads the variable
// to have an effect.
void keepRunningWhenABusGoes() {
    // Stays set for the programs started from here: it only softens what
    // libdbus does about a caller's fault.
    if (!qEnvironmentVariableIsSet("DBUS_FATAL_WARNINGS")) qputenv("DBUS_FATAL_WARNINGS", "0");
}

namespace {
// Guards both the log function and the set below.
std::mutex absenceMutex;
std::function<void(const QString&, const QString&)> absenceLog;
// Pairs of category and line. The sorted order keeps the lines of one category together, which
// absences() relies on.
std::set<std::pair<QString, QString>> saidAbsent;
} // namespace

// Lines said earlier are not repeated to the new function. An empty one sends later lines to the
// category's own log.
void setAbsenceLog(std::function<void(const QString& category, const QString& line)> log) {
    std::lock_guard lock(absenceMutex);
    absenceLog = std::move(log);
}

// Gives one entry per category by comparing with the last entry alone, which the set's order
// allows. With the pairs (a, noBus), (a, other) and (b, other) the result is a, marked as without
// a bus, and b.
std::vector<Absence> absences() {
    std::lock_guard lock(absenceMutex);
    std::vector<Absence> found;
    for (const auto& [category, line] : saidAbsent) {
        if (found.empty() || found.back().category != category) found.push_back({category});
        if (line == detail::noBus) found.back().noBus = true;
    }
    return found;
}

namespace detail {
// absences() recognises a lost bus by this very text, so whoever reports one must pass this
// constant.
const QString noBus = QStringLiteral("not available: not connected to the bus");

bool isAbsence(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
    case QDBusError::NoServer: return true;
    // These errors have no ErrorType of their own and are told by name. A timeout is no absence:
    // the service may be there and merely slow.
    default:
        // A Spawn error: the bus could not start the service (its program is
        // missing, or exits at once where systemd, which it needs, is not
        // running, as in a container).
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
               error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
    }
}

void sayAbsentOnce(const QLoggingCategory& log, const QString& line) {
    const QString category = QString::fromLatin1(log.categoryName());
    std::function<void(const QString&, const QString&)> say;
    {
        std::lock_guard lock(absenceMutex);
        // Recorded at the first call whether or not a log function is set.
        if (!saidAbsent.emplace(category, line).second) return;
        // Copied under the lock and called after it: the mutex is not recursive, so a log function
        // that called absences() from inside would block for good.
        say = absenceLog;
    }
    if (say) say(category, line);
    else qCInfo(log).noquote() << line;
}

// Disconnected is tested first although isAbsence() covers it too: with the fixed text every
// lost-bus failure of a category falls into one line. Other absences keep the bus's message, so
// two missing services are each said once. What is left is a warning every time.
void reportFailure(const QLoggingCategory& log, const QDBusError& error) {
    if (error.type() == QDBusError::Disconnected) sayAbsentOnce(log, noBus);
    else if (isAbsence(error)) sayAbsentOnce(log, QStringLiteral("not available: ") + error.message());
    else qCWarning(log).noquote() << "D-Bus call failed:" << error.name() << error.message();
}

// Through a callback the answer is queued the moment it arrives, as the
// signals are, so the two keep the order the peer sent them in.
void sendInOrder(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                 std::function<void(const QDBusMessage&)> taken) {
    // Owned by the context until it has answered, then it deletes itself.
    auto* answer = new OrderedAnswer(std::move(taken), context);
    QDBusConnection connection(bus);
    if (connection.callWithCallback(call, answer, SLOT(reply(QDBusMessage)), SLOT(error(QDBusError))))
        return;
    // Not sent (no connection): the failure comes later all the same, as a reply would.
    const QDBusError error = connection.lastError().isValid()
                                 ? connection.lastError()
                                 : QDBusError(QDBusError::Disconnected, QStringLiteral("Not connected to D-Bus"));
    // Queued, so the callback does not run before this function has returned. With the answer as
    // receiver, the call is dropped if the context dies meanwhile.
    QMetaObject::invokeMethod(answer, [answer, error] { answer->error(error); }, Qt::QueuedConnection);
}
} // namespace detail

// Makes no subscription: whoever uses this constructor passes the changes on through take().
PropertyWatch::PropertyWatch(HandedIn, const QDBusConnection& bus, const QString& service, const QString& path,
                             const Interface& interface, const QLoggingCategory& log)
    : bus_(bus), service_(service), path_(path), interface_(interface.name), log_(&log) {
    registerTypes();
    if (interface.proxy) {
        const QMetaObject& meta = *interface.proxy;
        // Starts at the proxy's own properties; those inherited from QObject and QtDBus's base
        // class are not the peer's.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            expected_.emplace(QString::fromLatin1(meta.property(i).name()), meta.property(i).metaType());
    }
    // Assigned and not emplaced, so a type given here wins over the proxy's.
    for (const auto& [name, type] : interface.extra) expected_[name] = type;
}

// Subscribes but reads nothing: the values stay empty until refresh() or a change brings some.
PropertyWatch::PropertyWatch(const QDBusConnection& bus, const QString& service, const QString& path,
                             const Interface& interface, const QLoggingCategory& log, QObject* parent)
    : PropertyWatch(HandedIn{}, bus, service, path, interface, log) {
    setParent(parent);
    if (!bus_.connect(service_, path_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList))))
        followFailed(*log_, bus_, service_ + QLatin1Char(' ') + path_);
}

PropertyWatch::~PropertyWatch() = default;

// The signal comes for every interface of the object, hence the comparison.
void PropertyWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList& invalidated) {
    if (interface == interface_) take(changed, invalidated);
}

QDBusMessage PropertyWatch::propertiesCall(const QString& method) const {
    return QDBusMessage::createMethodCall(service_, path_, propertiesInterface, method);
}

// The full answer replaces what is held, so a property missing from it disappears. Changes are
// emitted before `done` is called. After a failure the old values stay, and failed() comes before
// `done`.
void PropertyWatch::refresh(std::function<void(bool ok)> done) {
    QDBusMessage call = propertiesCall(QStringLiteral("GetAll"));
    call << interface_;
    callInOrder<QVariantMap>(
        bus_, call, this, *log_,
        [this, done](const QVariantMap& values) {
            merge(values, true);
            if (done) done(true);
        },
        [this, done](const QDBusError& error) {
            emit failed(error);
            if (done) done(false);
        });
}

// The held value is left alone: it changes only when the peer announces the new one. Set takes a
// variant, so the value is wrapped; bare, an int would travel as an int and not match the method's
// signature.
void PropertyWatch::set(const QString& name, const QVariant& value) {
    QDBusMessage call = propertiesCall(QStringLiteral("Set"));
    call << interface_ << name << QVariant::fromValue(QDBusVariant(value));
    callInOrder<>(bus_, call, this, *log_, [] {});
}

// New values go in first. An invalidated property comes without its value, so the old one is
// dropped and a read sent; until the answer arrives the property is missing. One signal may thus
// cause up to three kinds of changed(): for the new values, for the dropped names and for each
// value read back.
void PropertyWatch::take(const QVariantMap& values, const QStringList& invalidated) {
    merge(values, false);
    QStringList gone;
    for (const QString& name : invalidated) {
        // Properties nobody declared are not worth a call to the peer.
        if (!expected_.count(name)) continue;
        // Only a name that held a value counts as gone, but the read is sent either way.
        if (values_.remove(name)) gone << name;
        readOne(name);
    }
    if (!gone.isEmpty()) emit changed(gone);
}

// Merged as a partial update, which leaves the other properties as they are. If the read fails,
// the property stays missing.
void PropertyWatch::readOne(const QString& name) {
    QDBusMessage call = propertiesCall(QStringLiteral("Get"));
    call << interface_ << name;
    callInOrder<QDBusVariant>(bus_, call, this, *log_, [this, name](const QDBusVariant& value) {
        merge({{name, value.variant()}}, false);
    });
}

// With `replaceAll` the map is the whole state, without it only a part. Holding A=1 and B=2, a
// full merge of A=1 and C=3 removes B, adds C (if declared) and emits one changed() naming B and
// C; a partial merge of the same map keeps B and names C alone.
void PropertyWatch::merge(const QVariantMap& values, bool replaceAll) {
    QStringList names;
    if (replaceAll) {
        for (auto it = values_.begin(); it != values_.end();) {
            if (values.contains(it.key())) {
                ++it;
                continue;
            }
            names << it.key();
            // erase() returns the next entry, so the iterator is advanced by hand only for entries
            // that stay.
            it = values_.erase(it);
        }
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto expected = expected_.find(it.key());
        if (expected == expected_.end()) continue; // not ours to know
        const std::optional<QVariant> value = checked(it.value(), expected->second);
        if (!value) {
            qCWarning(*log_).noquote() << QStringLiteral("Dropped %1.%2 from %3 %4: expected %5, got %6")
                                              .arg(interface_, it.key(), service_, path_,
                                                   signatureOf(expected->second), signatureOf(unwrapped(it.value())));
            // The peer has moved on from the old value, so keeping it would show something no
            // longer true.
            if (values_.remove(it.key())) names << it.key();
            continue;
        }
        const auto known = values_.constFind(it.key());
        // Peers may repeat a value unchanged; skipping it spares listeners a signal without news.
        if (known != values_.constEnd() && *known == *value) continue;
        values_.insert(it.key(), *value);
        names << it.key();
    }
    // Emitted once at the end, so a listener sees the whole update and not a half-merged state.
    if (!names.isEmpty()) emit changed(names);
}

// Only subscribes. Objects are asked for in start(), which leaves the owner time to connect to
// added() and removed() first.
ObjectWatch::ObjectWatch(const QDBusConnection& bus, const QString& service, const QString& root,
                         const QList<Interface>& interfaces, const QLoggingCategory& log, QObject* parent)
    : QObject(parent), bus_(bus), service_(service), log_(&log) {
    // Has to come before the proxy's signals are connected below, as they carry the types
    // registered here.
    registerTypes();
    for (const Interface& interface : interfaces) interfaces_.emplace(interface.name, interface);
    manager_ = new OrgFreedesktopDBusObjectManagerInterface(service_, root, bus_, this);
    // One subscription for every object, made now: a watch per object could
    // only subscribe once its InterfacesAdded had arrived, and a change the
    // peer sends right behind that signal would be lost.
    if (!bus_.connect(service_, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage))))
        followFailed(*log_, bus_, service_);
    connect(manager_, &OrgFreedesktopDBusObjectManagerInterface::InterfacesAdded, this,
            [this](const QDBusObjectPath& path, const InterfaceProperties& added) {
                addInterfaces(path.path(), added);
            });
    connect(manager_, &OrgFreedesktopDBusObjectManagerInterface::InterfacesRemoved, this,
            [this](const QDBusObjectPath& path, const QStringList& removed) {
                removeInterfaces(path.path(), removed);
            });
}

ObjectWatch::~ObjectWatch() = default;

void ObjectWatch::start() {
    // The signals are already connected, so an object that appears while the call is under way is
    // not missed. One that comes both in the answer and by signal ends in the same watch, as
    // addInterfaces() looks for an existing one.
    callInOrder<ManagedObjects>(
        bus_,
        QDBusMessage::createMethodCall(service_, manager_->path(), manager_->interface(),
                                       QStringLiteral("GetManagedObjects")),
        this, *log_,
        [this](const ManagedObjects& objects) {
            for (auto it = objects.constBegin(); it != objects.constEnd(); ++it)
                addInterfaces(it.key().path(), it.value());
        },
        [this](const QDBusError& error) { emit failed(error); });
}

// The subscription covers every path, so the object is known only from the message.
void ObjectWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated, const QDBusMessage& message) {
    // Objects not (yet) known are in the answer or the InterfacesAdded still to come.
    if (PropertyWatch* watch = find(message.path(), interface)) watch->take(changed, invalidated);
}

// The watch stays owned here; a caller must not keep the pointer past removed().
PropertyWatch* ObjectWatch::find(const QString& path, const QString& interface) const {
    const auto found = objects_.find({path, interface});
    return found == objects_.end() ? nullptr : found->second.get();
}

QStringList ObjectWatch::paths(const QString& interface) const {
    QStringList result;
    for (const auto& [key, watch] : objects_)
        if (key.second == interface) result << key.first;
    // Sorted, so the order does not depend on when objects appeared.
    result.sort();
    return result;
}

void ObjectWatch::addInterfaces(const QString& path, const InterfaceProperties& interfaces) {
    for (auto it = interfaces.constBegin(); it != interfaces.constEnd(); ++it) {
        const auto interface = interfaces_.find(it.key());
        if (interface == interfaces_.end()) continue;
        // Creates an empty slot for a new pair. An existing watch takes the values as a partial
        // update and is not announced again.
        auto& slot = objects_[{path, it.key()}];
        if (slot) {
            slot->take(it.value());
            continue;
        }
        slot.reset(new PropertyWatch(PropertyWatch::HandedIn{}, bus_, service_, path, interface->second, *log_));
        // Filled before added() is emitted, so the receiver finds the first values in place; the
        // changed() of this step comes too early for it to be connected.
        slot->take(it.value());
        emit added(slot.get());
    }
}

// Taken out of the map before removed() is emitted, so find() and paths() no longer know it while
// listeners react. The watch itself lives until the event loop's next turn, which keeps pointers
// to it usable during the signal. Interfaces that were not followed are passed over.
void ObjectWatch::removeInterfaces(const QString& path, const QStringList& interfaces) {
    for (const QString& interface : interfaces) {
        auto found = objects_.find({path, interface});
        if (found == objects_.end()) continue;
        std::unique_ptr<PropertyWatch> watch = std::move(found->second);
        objects_.erase(found);
        emit removed(path, interface);
        // Ownership is given up first, otherwise the unique_ptr would delete the watch at once.
        watch.release()->deleteLater();
    }
}

} // namespace tw::dbus

#include "dbus.moc"
