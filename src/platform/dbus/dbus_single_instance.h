#pragma once

#include "platform/single_instance.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

namespace tw {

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
