/*
 * Builds the page that names the program, shows its version and offers reset, restart and quit.
 * The constructor lays everything out once in a column held in the middle by two equal stretches,
 * and leaves the version label empty. refresh() fills that label, so it has to run before
 * shownVersion() returns anything. The buttons act through the callbacks and settings in
 * services_, which is held by reference and must outlive the page; an unset callback makes its
 * part of a click do nothing.
 */
#include "settings/about_page.h"

#include "core/app_version.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

const QString AboutPage::description =
    QStringLiteral("Tarnwick turns the top of your screen into a live status area, much like a phone's Dynamic "
                   "Island: media controls, a file shelf, your agenda, the camera mirror, battery status, and HUD "
                   "replacements.");

QString AboutPage::versionLine(const QString& shortVersion, const QString& build) {
    return QStringLiteral("Version %1 (%2)")
        .arg(shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion,
             build.isEmpty() ? QStringLiteral("1") : build);
}

AboutPage::AboutPage(SettingsServices& services) : services_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addStretch(1);

    column->addWidget(symbolLabel(QStringLiteral("rectangle.topthird.inset.filled"), 52,
                                  palette().color(QPalette::WindowText), this),
                      0, Qt::AlignHCenter);

    auto* name = textLabel(QStringLiteral("Tarnwick"), this);
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setWeight(QFont::DemiBold);
    name->setFont(title);
    column->addWidget(name, 0, Qt::AlignHCenter);

    version_ = textLabel({}, secondaryColor(this), this);
    version_->setObjectName(QStringLiteral("version"));
    column->addWidget(version_, 0, Qt::AlignHCenter);

    auto* sentence = textLabel(description, secondaryColor(this), this);
    sentence->setObjectName(QStringLiteral("description"));
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignHCenter);
    // About sixty characters wide in the font in use, and never shorter
    // than its lines: the window's least size takes no wrapped text's
    // height by itself, and a larger font would cut the last lines.
    const int width = sentence->fontMetrics().averageCharWidth() * 60;
    sentence->setFixedWidth(width);
    sentence->setMinimumHeight(sentence->heightForWidth(width));
    column->addWidget(sentence, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    // The label doubles as the key that button() searches by. The action is moved into the click
    // handler, since the parameter is gone once addButton returns.
    auto addButton = [this, buttons](const QString& text, std::function<void()> action) {
        auto* button = new QPushButton(text, this);
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Reset all settings"), [this] {
        // The login item takes its setting's default first, so whatever reads
        // it on the reset's notice sees the new state.
        if (services_.setLoginEnabled) services_.setLoginEnabled(key::launchAtLogin.fallback);
        services_.settings.resetAll();
    });
    addButton(QStringLiteral("Restart"), [this] {
        if (services_.restart) services_.restart();
    });
    addButton(QStringLiteral("Quit"), [this] {
        if (services_.quit) services_.quit();
    });
    // The row has to be in the column first: setAlignment() looks the layout up there and changes
    // nothing if it is not found.
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    column->addStretch(1);
}

void AboutPage::refresh() {
    version_->setText(versionLine(appVersion(), appBuild()));
}

QString AboutPage::shownVersion() const { return version_->text(); }

// Matches the exact label among all descendants, so rewording a button also changes what callers
// must ask for. Null when no label fits.
QPushButton* AboutPage::button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace tw
