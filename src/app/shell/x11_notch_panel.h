#pragma once

#include "app/shell/notch_drop_target.h"
#include "app/shell/notch_panel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tw {

class Settings;

// A notch panel as an override-redirect ARGB window. Clicks pass through
// everywhere but the active rectangle (the X input shape); without a
// compositor, whose absence would turn the transparent shadow room black,
// the window is also cut to the notch body (the bounding shape).
class X11NotchPanel final : public QWidget, public NotchPanel {
    Q_OBJECT
public:
    // `content` fills the panel and draws the notch; without it the panel
    // paints the plain black body itself.
    X11NotchPanel(Settings& settings, NotchDragHandling& dragHandler, QWidget* content = nullptr);
    ~X11NotchPanel() override;

    void setFrame(const QRectF& frame) override;
    QRectF frame() const override;
    void setActiveRect(const QRectF& rect) override;
    void setBody(const NotchBody& body) override;
    void setHiddenFromCapture(bool) override {}
    void orderFront() override;
    void orderOut() override;

    QRectF activeRect() const { return activeRect_; }
    // True when a compositing manager runs on the panel's X screen.
    static bool compositorRunning();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyShapes();

    NotchDropTarget dropTarget_;
    QPointer<QWidget> content_;
    QRectF activeRect_;
    NotchBody body_;
    bool registered_ = false;
};

// Makes X11 panels; `makeContent` builds the widget that draws a notch.
class X11NotchPanelFactory final : public NotchPanelFactory {
public:
    using ContentMaker = std::function<QWidget*(NotchViewModel&)>;
    explicit X11NotchPanelFactory(Settings& settings, ContentMaker makeContent = {})
        : settings_(settings), makeContent_(std::move(makeContent)) {}
    std::unique_ptr<NotchPanel> makePanel(NotchViewModel& viewModel, NotchDragHandling& dragHandler) override;

private:
    Settings& settings_;
    ContentMaker makeContent_;
};

} // namespace tw
