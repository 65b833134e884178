#include "ui/view_widget.h"

#include "platform/outgoing_drag.h"
#include "ui/view_accessibility.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace tw::ui {

namespace {

// View widgets painting right now, in any window: a paint made while one
// runs would start inside it, on the backing store it is painting into.
int paintsInProgress = 0;

class PaintInProgress {
public:
    PaintInProgress() { ++paintsInProgress; }
    ~PaintInProgress() { --paintsInProgress; }
    PaintInProgress(const PaintInProgress&) = delete;
    PaintInProgress& operator=(const PaintInProgress&) = delete;
};

} // namespace

ViewWidget::ViewWidget(std::unique_ptr<ViewHost> host, QWidget* parent) : ViewWidget(*host, parent) {
    owned_ = std::move(host);
}

ViewWidget::ViewWidget(ViewHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    installViewAccessibility();
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(host.size().toSize());
    host.setDevicePixelRatio(devicePixelRatioF());
    // Painting never builds: the first tree comes from the queue.
    host.setNeedsRebuild();
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    connect(&host_, &ViewHost::needsDisplay, this, qOverload<>(&QWidget::update));
    connect(&host_, &ViewHost::needsDisplayIn, this, [this](const QRectF& area) {
        // A tick of a timeline (a playing spectrum) is painted and flushed
        // right away: posting it would cost another wake-up each time. Never
        // from inside a paint, though.
        if (host_.isTimelineRepaint() && paintsInProgress == 0) repaint(area.toAlignedRect());
        else update(area.toAlignedRect());
    });
    connect(&host_, &ViewHost::dragRequested, this, &ViewWidget::startDrag, Qt::QueuedConnection);
    connect(&host_, &ViewHost::keyboardFocusWanted, this, [this](bool wanted) {
        // A window that holds the keyboard for the whole view keeps it.
        if (wanted) setFocus(Qt::MouseFocusReason);
        else if (!host_.navigatesByKeyboard()) clearFocus();
    });
}

void ViewWidget::startDrag(QMimeData* data) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage preview = host_.dragPreview();
    if (!preview.isNull()) {
        drag->setPixmap(QPixmap::fromImage(preview));
        drag->setHotSpot(QPoint(int(preview.deviceIndependentSize().width() / 2), int(preview.deviceIndependentSize().height() / 2)));
    }
    // A copy only: a file manager takes a move whenever one is offered, and
    // what is dragged out of the notch stays where it is.
    const OutgoingDrag running(data);
    const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
    host_.finishDrag(result);
}

bool ViewWidget::event(QEvent* event) {
    // The tree is built for the device pixels before the first paint there.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        host_.setDevicePixelRatio(devicePixelRatioF());
    // Tab moves among the view's controls, not to the next widget.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            host_.keyPressed(key->key(), key->modifiers(), key->text()))
            return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = host_.toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText(); else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void ViewWidget::paintEvent(QPaintEvent* event) {
    PaintInProgress painting;
    // A change of ratio rebuilds on the next turn; this paint draws what is built.
    host_.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(event->rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only what changed is painted again.
    host_.render(p, event->rect());
}

void ViewWidget::resizeEvent(QResizeEvent*) { host_.setSize(size()); }

void ViewWidget::mouseMoveEvent(QMouseEvent* event) { host_.pointerMoved(event->position()); }

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) host_.pointerPressed(event->position(), event->modifiers());
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) host_.pointerReleased(event->position());
}

void ViewWidget::leaveEvent(QEvent*) { host_.pointerLeft(); }

} // namespace tw::ui

namespace tw::ui {

void ViewWidget::wheelEvent(QWheelEvent* event) {
    // Pixel deltas where the device has them; else an eighth of a degree per unit.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 4.0;
    host_.pointerScrolled(event->position(), delta);
}

void ViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard's menu is the focused control's, wherever the pointer is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showFocusedControlMenu();
        return;
    }
    showMenu(host_.contextMenuAt(event->pos()), event->globalPos());
}

void ViewWidget::showFocusedControlMenu() {
    QRectF frame;
    const auto items = host_.focusedControlMenu(&frame);
    // Under the control, as a menu button's opens.
    showMenu(items, mapToGlobal(frame.bottomLeft().toPoint()));
}

void ViewWidget::showMenu(const std::vector<MenuItem>& items, QPoint at) {
    if (items.empty()) return;
    QMenu menu(this);
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.title);
        action->setEnabled(item.enabled);
        if (item.action) connect(action, &QAction::triggered, this, item.action);
    }
    menu.exec(at);
}

void ViewWidget::keyPressEvent(QKeyEvent* event) {
    if (host_.keyPressed(event->key(), event->modifiers(), event->text())) return;
    // Shift+F10 is the keyboard's menu where there is no Menu key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        showFocusedControlMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (host_.inputMethod(event->commitString(), event->preeditString(), event->replacementStart(),
                          event->replacementLength()))
        event->accept();
    else
        QWidget::inputMethodEvent(event);
}

QVariant ViewWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QVariant v = host_.inputMethodQuery(query);
    return v.isValid() ? v : QWidget::inputMethodQuery(query);
}

} // namespace tw::ui
