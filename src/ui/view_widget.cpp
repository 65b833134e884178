#include "ui/view_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tw::ui {

ViewWidget::ViewWidget(std::unique_ptr<ViewHost> host, QWidget* parent) : ViewWidget(*host, parent) {
    owned_ = std::move(host);
}

ViewWidget::ViewWidget(ViewHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(host.size().toSize());
    connect(&host_, &ViewHost::needsDisplay, this, qOverload<>(&QWidget::update));
}

bool ViewWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = host_.toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText(); else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void ViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    host_.render(p);
}

void ViewWidget::resizeEvent(QResizeEvent*) { host_.setSize(size()); }

void ViewWidget::mouseMoveEvent(QMouseEvent* event) { host_.pointerMoved(event->position()); }

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) host_.pointerPressed(event->position());
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) host_.pointerReleased(event->position());
}

void ViewWidget::leaveEvent(QEvent*) { host_.pointerLeft(); }

} // namespace tw::ui
