#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tw {

// One running instance per session. The first launch claims a name; a later
// plain launch finds it taken and asks the holder to reopen instead.
class SingleInstance {
public:
    enum class Claim {
        acquired,
        // Another instance holds the name.
        heldElsewhere,
        // No session to claim a name in; the instance runs unguarded.
        unavailable,
    };

    virtual ~SingleInstance() = default;
    virtual Claim acquire() = 0;
    // Lets a new instance claim the name (relaunch).
    virtual void release() = 0;
    // Asks the instance holding the name to reopen; false when none answered.
    virtual bool askToReopen() = 0;

    // The running instance's diagnostics report as text; none when no
    // instance answered.
    virtual std::optional<QString> askForDiagnostics() { return std::nullopt; }

    // Called when a later launch asked this instance to reopen.
    std::function<void()> onReopen;
    // Called when another process asks this instance for its report.
    std::function<QString()> onDiagnostics;
};

// The claim as a well-known name on the session bus, with the Reopen and
// Diagnostics methods at `objectPath`.
class DBusSingleInstance final : public QObject, public SingleInstance {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tarnwick.Tarnwick")
public:
    static inline const QString objectPath = QStringLiteral("/app/tarnwick/Tarnwick");
    static inline const QString interfaceName = QStringLiteral("app.tarnwick.Tarnwick");

    DBusSingleInstance(QDBusConnection bus, QString serviceName);
    ~DBusSingleInstance() override;

    Claim acquire() override;
    void release() override;
    bool askToReopen() override;
    std::optional<QString> askForDiagnostics() override;
    bool holdsName() const { return holds_; }

public slots:
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE QString Diagnostics();

private:
    QDBusConnection bus_;
    QString serviceName_;
    bool holds_ = false;
    bool exported_ = false;
};

} // namespace tw
