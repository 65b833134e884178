#pragma once

#include "platform/dbus/status_notifier_types.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusObjectPath>

namespace tw {

class DBusStatusItem;

// org.kde.StatusNotifierItem for the item's own object.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<tw::sni::Pixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<tw::sni::Pixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<tw::sni::Pixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(tw::sni::ToolTip ToolTip READ toolTip)

public:
    StatusNotifierItemAdaptor(QObject* object, DBusStatusItem& item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("tarnwick"); }
    QString title() const { return QStringLiteral("Tarnwick"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const;
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/MenuBar")); }
    bool itemIsMenu() const { return true; }
    QString iconName() const;
    QList<sni::Pixmap> iconPixmap() const;
    QString none() const { return {}; }
    QList<sni::Pixmap> noPixmaps() const { return {}; }
    sni::ToolTip toolTip() const;

public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

protected:
    DBusStatusItem& item_;
};

// The item with the Ayatana label, which GNOME's AppIndicator host shows
// beside the icon. MATE's notification area shows such a label instead of
// the icon, an empty one as nothing at all: it gets the item without.
class LabelledStatusNotifierItemAdaptor final : public StatusNotifierItemAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ none)

public:
    LabelledStatusNotifierItemAdaptor(QObject* object, DBusStatusItem& item);
    QString label() const;

signals:
    void XAyatanaNewLabel(const QString& label, const QString& guide);
};

// The object the menu's adaptor sits on. QtDBus gives it the call being
// answered, so the adaptor can answer that call with an error.
class DBusMenuObject final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;
    // Answers the current call with InvalidArgs.
    void refuse(const QString& why);
};

// com.canonical.dbusmenu for the item's menu. A call about an item or a
// property it does not know is answered at once with an error, never left
// for the caller's timeout.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenuAdaptor(DBusMenuObject* object, DBusStatusItem& item);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, tw::sni::MenuLayout& layout);
    QList<tw::sni::MenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<tw::sni::MenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<tw::sni::MenuItem>& updatedProps,
                                const QList<tw::sni::MenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuObject& object_;
    DBusStatusItem& item_;
};

} // namespace tw
