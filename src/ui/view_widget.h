#pragma once

#include "ui/view_host.h"

#include <QWidget>

namespace tw::ui {

// Shows a ViewHost in a widget: paints it, keeps its size and forwards
// pointer moves, presses, releases, leaves, wheel turns, context menus
// (the keyboard's, Menu key or Shift+F10, the focused control's, opened at
// it), keys, input method text and tool-tip requests, and runs the drags its
// sources start (with their previews, reporting how they ended). It takes
// the keyboard focus while a text field wants it (a window that never takes
// focus by itself, like the notch panel, follows `keyboardFocusWanted`
// itself). The widget's background stays transparent.
class ViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit ViewWidget(ViewHost& host, QWidget* parent = nullptr);
    // Owns its host.
    explicit ViewWidget(std::unique_ptr<ViewHost> host, QWidget* parent = nullptr);
    ViewHost& host() const { return host_; }
    // What a screen reader calls the whole view. Kept apart from
    // QWidget::setAccessibleName, whose notice of the change brings Qt's
    // accessibility bridge up (questions to the bus and the X server)
    // wherever it is first sent, even before the window is shown.
    void setSpokenName(QString name) { spokenName_ = std::move(name); }
    const QString& spokenName() const { return spokenName_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void startDrag(QMimeData* data);
    void showFocusedControlMenu();
    void showMenu(const std::vector<MenuItem>& items, QPoint at);

    std::unique_ptr<ViewHost> owned_;
    ViewHost& host_;
    QString spokenName_;
};

} // namespace tw::ui
