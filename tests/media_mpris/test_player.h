#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

namespace tw::test {

// An MPRIS player of the test's own on its own bus connection.
class TestPlayer : public QDBusVirtualObject {
public:
    TestPlayer(const QString& busAddress, const QString& name);
    ~TestPlayer() override;

    bool isRegistered() const { return registered_; }
    // Sets a property and tells the bus about it, as a player does.
    void change(const QString& property, const QVariant& value);
    void quit();

    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    qlonglong position = 0;
    double rate = 1.0;
    // Any further property, as the player reports it ("Shuffle", "LoopStatus", "CanControl", …).
    QVariantMap extra;
    // A player that takes a Set changes the property and says so.
    bool followsSets = true;
    // Calls made to the player, with their arguments; reads are only counted.
    QStringList calls;
    int reads = 0;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariantMap properties() const;

    QDBusConnection connection_;
    QString name_;
    bool registered_ = false;
};

} // namespace tw::test
