/*
 * Builds the settings window on the first show() and keeps its tabs, the navigation object and the
 * store in step. A tab's index equals its enum value, which holds because build() adds the tabs in
 * table order. A change of tab may start in the tab bar or in the navigation object; it reaches
 * the other side, stops there because the value is already set, and refreshes the page that came
 * up. A change in the store refreshes the current page alone. The side bar paints its rows itself,
 * from the titles and the symbol names kept as tab data.
 */
#include "settings/settings_window.h"

#include "core/settings.h"
#include "platform/window_activation.h"
#include "settings/page_kit.h"
#include "settings/reader_roles.h"
#include "ui/symbols/symbols.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace tw {

namespace {

constexpr int tabWidth = 640;
constexpr int tabHeight = 500;

// A page not built yet: its title alone.
class PlaceholderPage final : public SettingsPage {
public:
    explicit PlaceholderPage(const QString& title) {
        auto* layout = new QVBoxLayout(this);
        auto* label = textLabel(title, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
};

// The pages as a list down the left, one line of symbol and title each, all
// of them in view at once: a row of eleven tabs does not fit the window.
class SideTabBar final : public QTabBar {
public:
    static constexpr int minimumRowHeight = 30;
    // Inset lies outside a row's highlight, padding inside it, and gap between symbol and title.
    // tabSizeHint() and paintEvent() must use the same values, or titles get cut.
    static constexpr int inset = 6;
    static constexpr int padding = 10;
    static constexpr int gap = 8;

    explicit SideTabBar(QWidget* parent) : QTabBar(parent) {
        setDrawBase(false);
        setExpanding(false);
        // Without scroll buttons or elision the bar asks for room for all its rows, which feeds
        // into the window's minimum size.
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        // Otherwise moves arrive only while a button is held, and hovering would tint nothing.
        setMouseTracking(true);
    }

protected:
    // As large as the titles beside them.
    int iconSide() const { return symbolSide(this, 16); }

    // The index is ignored: all rows get the width of the widest title. With a 16 pixel symbol and
    // a widest title of 80, that is 6+10+16+8+80+10+6 = 136. A font height of 17 gives 29, raised
    // to 30; 24 gives 36.
    QSize tabSizeHint(int) const override {
        const QFontMetrics metrics(font());
        int widest = 0;
        for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(tabText(i)));
        return {inset + padding + iconSide() + gap + widest + padding + inset,
                std::max(minimumRowHeight, metrics.height() + 12)};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < count(); ++i) {
            // One pixel off the top and bottom keeps the fills of neighbouring rows two pixels
            // apart.
            const QRect row = tabRect(i).adjusted(inset, 1, -inset, -1);
            const bool current = i == currentIndex();
            if (current || i == hovered_) {
                QColor fill = palette().color(QPalette::Highlight);
                if (!current) fill.setAlphaF(0.15);
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(row, 6, 6);
            }
            const QColor ink = palette().color(current ? QPalette::HighlightedText : QPalette::WindowText);
            if (current && hasFocus()) {
                // Where the keys act: a ring inside the selection.
                p.setPen(QPen(ink, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(QRectF(row).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
            }
            const int iconSide = this->iconSide();
            // QRect::center() rounds down, hence the +1: a 28 pixel row starting at 0 has its
            // centre at 13, so a 16 pixel symbol starts at 14 - 8 = 6 and leaves 6 pixels on
            // either side.
            const QRectF icon(row.left() + padding, row.center().y() + 1 - iconSide / 2.0, iconSide, iconSide);
            // Drawn from the name build() stored, not from the tab's icon, so the symbol takes the
            // same ink as the title when the row is selected.
            Symbols::draw(p, icon, tabData(i).toString(), ink);
            p.setPen(ink);
            p.drawText(row.adjusted(padding + iconSide + gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tabText(i));
        }
    }

    // A list down the side: Up and Down step through it, Home and End go to
    // its ends.
    void keyPressEvent(QKeyEvent* event) override {
        // Arrows on the keypad carry KeypadModifier and still count as plain. With another
        // modifier the switch gets 0, matches no case and leaves the key to QTabBar.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        int to = 0;
        switch (plain ? event->key() : 0) {
        case Qt::Key_Up: to = currentIndex() - 1; break;
        case Qt::Key_Down: to = currentIndex() + 1; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count() - 1; break;
        default: return QTabBar::keyPressEvent(event);
        }
        // The ends do not wrap round.
        setCurrentIndex(std::clamp(to, 0, count() - 1));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        setHovered(tabAt(event->position().toPoint()));
        QTabBar::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setHovered(-1);
        QTabBar::leaveEvent(event);
    }

private:
    // -1 means no row, which is also what tabAt() returns off the tabs. Many moves land in the
    // same row, so it repaints only when the row changes.
    void setHovered(int index) {
        if (index == hovered_) return;
        hovered_ = index;
        update();
    }
    int hovered_ = -1;
};

class SideTabs final : public QTabWidget {
public:
    explicit SideTabs(QWidget* parent) : QTabWidget(parent) {
        // The bar has to be in place before the first addTab(), as QTabWidget requires.
        setTabBar(new SideTabBar(this));
        setTabPosition(QTabWidget::West);
        setDocumentMode(true);
    }
    // Never below the first size, larger where the pages need it.
    QSize minimumSizeHint() const override {
        return QTabWidget::minimumSizeHint().expandedTo(QSize(tabWidth, tabHeight));
    }
};

// Relies on settingsTabs listing the tabs in enum order: media is 3 and is the fourth tab added.
// Reordering one without the other would open the wrong page.
int indexOf(SettingsTab tab) { return int(tab); }

} // namespace

SettingsWindowController::SettingsWindowController(Settings& settings, SettingsNavigation& navigation, PageFactory pages,
                                                   WindowActivation* activation)
    : settings_(settings), navigation_(navigation), pages_(std::move(pages)), activation_(activation) {}

// Defined here because unique_ptr needs the complete QWidget to delete the window, and the header
// only declares it.
SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window() const { return window_.get(); }

// The cast holds because build() adds nothing but SettingsPage objects. Null until the window is
// built.
SettingsPage* SettingsWindowController::page(SettingsTab tab) const {
    return tabs_ ? static_cast<SettingsPage*>(tabs_->widget(indexOf(tab))) : nullptr;
}

void SettingsWindowController::show() {
    if (!window_) build();
    // show() alone leaves a minimised window iconic.
    if (window_->isMinimized())
        window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // On a window already visible show() changes nothing, so the two calls after it are what bring
    // it forward.
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (activation_) activation_->activate(window_->winId());
}

void SettingsWindowController::build() {
    window_ = std::make_unique<SettingsWindowWidget>();
    window_->setWindowTitle(QStringLiteral("Tarnwick Settings"));
    auto* layout = new QVBoxLayout(window_.get());
    // Gives 10 pixels at each side, 8 above and 520 - 500 - 8 = 12 below, so the tabs get exactly
    // 640 by 500 in a 660 by 520 window.
    layout->setContentsMargins((width - tabWidth) / 2, 8, (width - tabWidth) / 2, height - tabHeight - 8);
    // Resizable, never smaller than its first size nor than what its pages
    // need at the font in use.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    tabs_ = new SideTabs(window_.get());
    tabs_->setAccessibleName(QStringLiteral("Settings pages"));
    const QColor iconColor = window_->palette().color(QPalette::WindowText);
    for (const auto& info : settingsTabs) {
        SettingsPage* page = pages_ ? pages_(info.tab) : nullptr;
        // Covers both an empty factory and a null from it. Skipping the tab instead would shift
        // the later indexes away from their enum values.
        if (!page) page = new PlaceholderPage(QString::fromUtf8(info.title));
        // A page's scroll area takes the keyboard (to scroll it): it is
        // announced as the page.
        for (auto* scroll : page->findChildren<QAbstractScrollArea*>())
            if (scroll->focusPolicy() != Qt::NoFocus && scroll->accessibleName().isEmpty())
                scroll->setAccessibleName(QString::fromUtf8(info.title));
        const QString symbol = QString::fromUtf8(info.symbol);
        const int index = tabs_->addTab(page, QIcon(symbolPixmap(symbol, 16, iconColor, window_.get())),
                                        QString::fromUtf8(info.title));
        tabs_->tabBar()->setTabData(index, symbol);
    }
    layout->addWidget(tabs_);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(keys, window_.get());
        QObject::connect(close, &QShortcut::activated, window_.get(), &QWidget::close);
    }

    // Must come before the connection below. The first addTab() already made tab 0 current, and a
    // handler connected by then would have written General over the page chosen before show().
    tabs_->setCurrentIndex(indexOf(navigation_.tab()));
    QObject::connect(tabs_, &QTabWidget::currentChanged, window_.get(), [this](int index) {
        if (index < 0) return;
        // Picking Media sends index 3, setTab() emits tabChanged, and the connection below sets
        // index 3 again, which is already current and emits nothing. The loop ends there.
        navigation_.setTab(SettingsTab(index));
        refreshVisiblePage();
    });
    QObject::connect(&navigation_, &SettingsNavigation::tabChanged, window_.get(),
                     [this](SettingsTab tab) { tabs_->setCurrentIndex(indexOf(tab)); });
    // Only the page on show follows the store; the others catch up when shown.
    settingsWatch_ = settings_.notifications().observe(notice::settingsChanged,
                                                       [this](const Notification&) { refreshVisiblePage(); });
    // The handler was not connected when the index was set, so the opening page still needs its
    // first fill.
    refreshVisiblePage();

    // A minimum of 700 by 480 opens at 700 by 520. Centring follows, since it uses the final size.
    window_->resize(window_->minimumSizeHint().expandedTo(QSize(width, height)));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
}

// The store is also observed while the window is closed, so its current page keeps up with changes
// made meanwhile.
void SettingsWindowController::refreshVisiblePage() {
    if (auto* page = static_cast<SettingsPage*>(tabs_->currentWidget())) page->refresh();
}

} // namespace tw
