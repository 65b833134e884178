#pragma once

#include "platform/lifetime.h"
#include "ui/accessible_tree.h"
#include "ui/view_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QObject>

namespace tw::ui {

class ViewElementAccessible;

// A view widget as a screen reader sees it: the objects of its built tree
// as children, one interface per identity while the identity lives, read
// again after each rebuild while a client listens (or when one asks).
class ViewWidgetAccessible : public QAccessibleWidget {
public:
    explicit ViewWidgetAccessible(ViewWidget* widget);
    ~ViewWidgetAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;

    // For the objects' interfaces.
    struct Entry {
        AccessibleObject object; // its children left out
        QString parent;          // empty: the widget
        std::vector<QString> children;
        ViewElementAccessible* face = nullptr;
    };
    const Entry* entry(const QString& identity) const;
    QAccessibleInterface* interfaceOf(const QString& identity) const;
    // Where the object shows, in a reader's screen coordinates (a group:
    // its members).
    QRect screenRect(const QString& identity) const;
    // From the screen's logical points to what a reader takes: Qt's AT-SPI
    // bridge hands a rect on as it is, and on X11 a reader means the X
    // server's pixels.
    QRect forReader(const QRectF& global) const;
    bool isFocused(const Entry& e) const;
    ViewHost& host() const { return view()->host(); }
    ViewWidget* view() const { return static_cast<ViewWidget*>(widget()); }
    void notify(QAccessibleEvent& event) const;
    // Reads the tree again when it was built since the last look.
    void refresh() const;

private:
    void read(bool announce);
    void flatten(std::vector<AccessibleObject>&& objects, const QString& parent, QHash<QString, Entry>& into,
                 std::vector<QString>& order) const;
    void focusMoved(const QString& identity);
    void dropRetired();

    QHash<QString, Entry> entries_;
    std::vector<QString> top_;
    bool read_ = false;
    quint64 readAt_ = 0;
    QString focused_;
    // Interfaces of objects gone, dropped on the next turn: a read can run
    // inside a call into one of them (a press that removes its control).
    std::vector<QAccessible::Id> retired_;
    Lifetime lifetime_;
    QObject watcher_;
};

} // namespace tw::ui
