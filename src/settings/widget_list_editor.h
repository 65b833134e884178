#pragma once

#include "core/option_types.h"

#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace tw {

// Arranges the widgets of one side of the camera: add from a menu, move up
// or down, remove. Each edit writes the whole list once through `write`.
class WidgetListEditor final : public QWidget {
    Q_OBJECT
public:
    using List = std::vector<NotchWidget>;
    WidgetListEditor(QString title, std::function<List()> read, std::function<void(const List&)> write,
                     QWidget* parent = nullptr);

    // Every kind not yet on this side, in the enumeration's order.
    static List available(const List& widgets);
    void refresh();
    QToolButton* addButton() const { return add_; }

private:
    void edit(const std::function<void(List&)>& change);
    std::function<List()> read_;
    std::function<void(const List&)> write_;
    QToolButton* add_;
    QVBoxLayout* list_;
};

} // namespace tw
