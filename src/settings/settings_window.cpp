#include "settings/settings_window.h"

#include "app/core/settings.h"
#include "settings/page_kit.h"
#include "ui/symbols/symbols.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {

namespace {

constexpr int tabWidth = 640;
constexpr int tabHeight = 500;

// A page not built yet: its title alone.
class PlaceholderPage final : public SettingsPage {
public:
    explicit PlaceholderPage(const QString& title) {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(title, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
};

QIcon tabIcon(const char* symbol, const QColor& color) {
    return QIcon(QPixmap::fromImage(Symbols::image(QString::fromUtf8(symbol), QSize(32, 32), color)));
}

int indexOf(SettingsTab tab) { return int(tab); }

} // namespace

SettingsWindowController::SettingsWindowController(Settings& settings, SettingsNavigation& navigation, PageFactory pages)
    : settings_(settings), navigation_(navigation), pages_(std::move(pages)) {}

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window() const { return window_.get(); }

SettingsPage* SettingsWindowController::page(SettingsTab tab) const {
    return tabs_ ? static_cast<SettingsPage*>(tabs_->widget(indexOf(tab))) : nullptr;
}

void SettingsWindowController::show() {
    if (!window_) build();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::build() {
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Tarnwick Settings"));
    window_->setFixedSize(width, height);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins((width - tabWidth) / 2, 8, (width - tabWidth) / 2, height - tabHeight - 8);
    tabs_ = new QTabWidget(window_.get());
    tabs_->setFixedSize(tabWidth, tabHeight);
    tabs_->setIconSize(QSize(16, 16));
    tabs_->setUsesScrollButtons(true);
    tabs_->setDocumentMode(true);
    const QColor iconColor = window_->palette().color(QPalette::WindowText);
    for (const auto& info : settingsTabs) {
        SettingsPage* page = pages_ ? pages_(info.tab) : nullptr;
        if (!page) page = new PlaceholderPage(QString::fromUtf8(info.title));
        tabs_->addTab(page, tabIcon(info.symbol, iconColor), QString::fromUtf8(info.title));
    }
    layout->addWidget(tabs_, 0, Qt::AlignHCenter | Qt::AlignTop);

    tabs_->setCurrentIndex(indexOf(navigation_.tab()));
    QObject::connect(tabs_, &QTabWidget::currentChanged, window_.get(), [this](int index) {
        if (index < 0) return;
        navigation_.setTab(SettingsTab(index));
        refreshVisiblePage();
    });
    QObject::connect(&navigation_, &SettingsNavigation::tabChanged, window_.get(),
                     [this](SettingsTab tab) { tabs_->setCurrentIndex(indexOf(tab)); });
    // Only the page on show follows the store; the others catch up when shown.
    QObject::connect(&settings_, &Settings::changed, window_.get(), [this] { refreshVisiblePage(); });
    refreshVisiblePage();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
}

void SettingsWindowController::refreshVisiblePage() {
    if (auto* page = static_cast<SettingsPage*>(tabs_->currentWidget())) page->refresh();
}

} // namespace tw
