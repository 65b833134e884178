/*
 * Builds the media settings page and the block in it that explains and switches on page access.
 * The page is made of rows holding closures that read, and where fitting write, a setting or a
 * playback status; a refresh runs the reading ones again, so what shows follows the settings.
 * Playback facts come from a single status object, whose change signal refreshes the page while it
 * is visible and, through a second connection, the block. The block exists only while the browser
 * is the chosen source: a row's refresh creates it, deletes it and passes refreshes on to it.
 */
#include "settings/media_page.h"

#include "core/number_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

namespace k = key;

// Wrapped, so a long sentence grows downwards instead of widening a page that has no horizontal
// scroll bar.
QLabel* caption(const QString& text, const QColor& color, QWidget* parent) {
    QLabel* label = textLabel(text, color, parent);
    label->setWordWrap(true);
    label->setFont(captionFont());
    return label;
}

} // namespace

// Built on the first call and kept. refresh() looks up these names in
// MediaStatus::installedBrowsers() by exact text, so a name spelt differently there hides its
// steps. The order here is the order on screen.
const std::vector<BrowserPageAccessHelp::Step>& BrowserPageAccessHelp::steps() {
    static const std::vector<Step> table = {
        {"Safari", "Settings → Advanced → Show features for web developers, then Develop → Allow JavaScript from "
                   "Apple Events"},
        {"Google Chrome", "View → Developer → Allow JavaScript from Apple Events"},
        {"Brave Browser", "View → Developer → Allow JavaScript from Apple Events"},
        {"Microsoft Edge", "View → Developer → Allow JavaScript from Apple Events"},
        {"Arc", "View → Developer → Allow JavaScript from Apple Events"},
    };
    return table;
}

// `status` may be null: the texts then read as if scripts could run, the button does nothing and
// no browser counts as installed. `settings` is held by reference in the hint's closures, so it
// has to outlive the block.
BrowserPageAccessHelp::BrowserPageAccessHelp(Settings& settings, MediaStatus* status, QWidget* parent)
    : QWidget(parent), status_(status) {
    const QColor secondary = secondaryColor(this);
    const QColor tertiary = secondaryColor(this, true);
    // True when no reason against page access is given. It picks the opening text and, further
    // down, whether the texts about the script show at all.
    const bool scripts = !status_ || !status_->pageAccessUnavailable();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(caption(
        scripts ? QStringLiteral("Reads YouTube, YouTube Music, Spotify's web player, SoundCloud, Apple Music, "
                                 "Bandcamp, Twitch and Vimeo. The tab title is always readable; artist, artwork and "
                                 "the progress bar need the browser to run a small script for Tarnwick.")
                : QStringLiteral("Here the browser itself says what plays, through its media controls: title, "
                                 "artist, artwork and progress show as far as the site shares them with it."),
        secondary, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    turnOn_ = new QPushButton(QStringLiteral("Turn on page access"), this);
    connect(turnOn_, &QPushButton::clicked, this, [this] {
        if (status_) status_->enablePageAccess();
    });
    stepsButton_ = new QPushButton(QStringLiteral("Do it myself"), this);
    stepsButton_->setFlat(true);
    stepsButton_->setCursor(Qt::PointingHandCursor);
    QPalette link = stepsButton_->palette();
    link.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    stepsButton_->setPalette(link);
    // The flag is flipped first, since refresh() reads it for the button's text, the box's
    // visibility and whether the steps are built.
    connect(stepsButton_, &QPushButton::clicked, this, [this] {
        showingSteps_ = !showingSteps_;
        refresh();
    });
    buttons->addWidget(turnOn_);
    buttons->addWidget(stepsButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Icon and caption share one widget, so hiding it removes both, and its hidden state tells
    // statusText() whether there is anything to report.
    statusLine_ = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusLine_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusIcon_ = textLabel({}, statusLine_);
    statusCaption_ = caption(QString(), secondary, statusLine_);
    statusLayout->addWidget(statusIcon_, 0, Qt::AlignTop);
    statusLayout->addWidget(statusCaption_, 1);
    column->addWidget(statusLine_);

    aboutScript_.push_back(caption(QStringLiteral("The button flips the browser's menu item for you, which is why the "
                                                  "system asks to let Tarnwick control other apps. Nothing else uses "
                                                  "that permission."),
                                   tertiary, this));
    column->addWidget(aboutScript_.back());

    // Left empty here: refresh() fills it when the steps are unfolded and empties it again when
    // they are folded.
    stepsBox_ = new QWidget(this);
    stepsLayout_ = new QVBoxLayout(stepsBox_);
    stepsLayout_->setContentsMargins(0, 0, 0, 0);
    stepsLayout_->setSpacing(4);
    column->addWidget(stepsBox_);

    // This row belongs to no FormSection, so the page's refresh does not reach it; the block's own
    // refresh() has to read it again.
    hint_ = new ToggleRow(QStringLiteral("Mention this in the notch when a tab has no progress"),
                          [&settings] { return settings.get(k::showPageAccessHint); },
                          [&settings](bool on) { settings.set(k::showPageAccessHint, on); });
    hint_->setParent(this);
    hint_->setFont(captionFont());
    // The block already sits inside a row with margins, so the toggle drops its own to line up
    // with the captions around it.
    hint_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hint_);
    aboutScript_.push_back(caption(QStringLiteral("YouTube thumbnails are fetched straight from i.ytimg.com, so those "
                                                  "show up either way."),
                                   tertiary, this));
    column->addWidget(aboutScript_.back());
    // Without a page script there is no switch to flip and no steps to take.
    aboutScript_.push_back(stepsButton_);
    // Decided once, at construction. The button that turns access on is not in this list: it stays
    // in view and refresh() disables it, with the reason in the status line.
    for (QWidget* widget : aboutScript_) widget->setHidden(!scripts);
    if (status_) connect(status_, &MediaStatus::changed, this, &BrowserPageAccessHelp::refresh);
    refresh();
}

// Brings the whole block in line with the status. It runs on the status's signal, on a click on
// the steps button and on the page's refresh, so it has to give the same result however often it
// is called.
void BrowserPageAccessHelp::refresh() {
    MediaStatus::AccessOutcome outcome = status_ ? status_->pageAccess() : MediaStatus::AccessOutcome{};
    const std::optional<QString> unavailable = status_ ? status_->pageAccessUnavailable() : std::nullopt;
    // Where it cannot work the button is dimmed and says why up front.
    if (unavailable && outcome.kind == MediaStatus::AccessKind::idle)
        outcome = {MediaStatus::AccessKind::other, *unavailable};
    // Also off while an attempt is under way, so a second click cannot start another. After a
    // success or any other outcome it can be pressed again, unless access is unavailable.
    turnOn_->setEnabled(!unavailable && outcome.kind != MediaStatus::AccessKind::working);
    stepsButton_->setText(showingSteps_ ? QStringLiteral("Hide the manual steps") : QStringLiteral("Do it myself"));

    statusLine_->setHidden(outcome.kind == MediaStatus::AccessKind::idle);
    const bool good = outcome.kind == MediaStatus::AccessKind::succeeded;
    statusSymbol_ = outcome.kind == MediaStatus::AccessKind::idle
                        ? QString()
                        : (good ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"));
    const QColor color = good ? LabelRow::good() : secondaryColor(this);
    // While idle the old pixmap is left in place, which does not show because the whole line is
    // hidden.
    if (!statusSymbol_.isEmpty()) {
        // As tall as one line of the caption, so the top-aligned icon sits beside the first line
        // when the message wraps.
        const int side = QFontMetrics(statusCaption_->font()).height();
        statusIcon_->setPixmap(symbolPixmap(statusSymbol_, side, color, this));
    }
    statusCaption_->setText(outcome.message);
    setTextColor(statusCaption_, color);

    // The steps are rebuilt from nothing each time, so a browser that appears in or leaves the
    // installed list is taken into account at the next refresh.
    clearLayout(stepsLayout_);
    stepsBox_->setHidden(!showingSteps_);
    if (showingSteps_) {
        const QStringList installed = status_ ? status_->installedBrowsers() : QStringList();
        int shown = 0;
        // Walks the table rather than the installed list, which keeps the table's order and passes
        // over installed browsers it has no steps for.
        for (const Step& step : steps()) {
            const QString browser = QString::fromUtf8(step.browser);
            if (!installed.contains(browser)) continue;
            auto* row = new QWidget(stepsBox_);
            // shownSteps() finds the rows by this object name and reads the browser back from the
            // property.
            row->setObjectName(QStringLiteral("step"));
            row->setProperty("browser", browser);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            auto* name = caption(browser, secondaryColor(this), row);
            QFont bold = name->font();
            bold.setWeight(QFont::DemiBold);
            name->setFont(bold);
            // One width for all names makes the menu paths start in the same column.
            name->setFixedWidth(100);
            name->setWordWrap(false);
            layout->addWidget(name, 0, Qt::AlignTop);
            layout->addWidget(caption(QString::fromUtf8(step.menuPath), secondaryColor(this), row), 1);
            stepsLayout_->addWidget(row);
            // A child added to a parent that is already on screen stays hidden until it is shown.
            row->show();
            ++shown;
        }
        // Reached with an empty list too, as when there is no status object, so an unfolded box is
        // not left blank.
        if (shown == 0) {
            auto* none = caption(QStringLiteral("None of these browsers is installed here."), secondaryColor(this, true),
                                 stepsBox_);
            stepsLayout_->addWidget(none);
            none->show();
        }
    }
    hint_->refresh();
}

// isHidden() is the line's own state, unlike isVisible(), so the answer also holds while the page
// around it is not on screen.
QString BrowserPageAccessHelp::statusText() const { return statusLine_->isHidden() ? QString() : statusCaption_->text(); }

QStringList BrowserPageAccessHelp::shownSteps() const {
    QStringList names;
    if (stepsBox_->isHidden()) return names;
    // A row dropped by clearLayout() stays a child of the box until the event loop deletes it, so
    // membership in the layout decides what counts.
    for (auto* row : stepsBox_->findChildren<QWidget*>(QStringLiteral("step"), Qt::FindDirectChildrenOnly))
        if (stepsLayout_->indexOf(row) >= 0) names << row->property("browser").toString();
    return names;
}

// Without a status from the services the page makes a scriptless one as its own child, so `media_`
// is set either way. A status that was passed in is not owned here.
MediaPage::MediaPage(SettingsServices& services)
    : FormPage(services.settings), services_(services),
      media_(services.media ? services.media : new ScriptlessMediaStatus(nullptr, this)) {
    Settings& s = settings_;
    // Reads the setting at each call, so the conditions built on it follow the picker. The
    // closures outlive this constructor: `s` names the settings object itself, so holding it by
    // reference stays valid.
    auto chosen = [&s] { return s.get(k::mediaController); };

    auto* source = section(QStringLiteral("Source"));
    source_ = source->picker(QStringLiteral("Read now playing from"), k::mediaController);
    // Needs `source_`, whose combo box was already filled by the row's constructor.
    markSources();
    source->add(new LabelRow([this, chosen]() -> LabelRow::State {
           // The text is read on each refresh, even while the row is hidden, so a source without a
           // note has to yield an empty string here.
           return {QStringLiteral("info.circle"), media_->sourceNote(chosen()).value_or(QString()),
                   LabelRow::neutral()};
       }))
        ->hiddenUnless([this, chosen] { return media_->sourceNote(chosen()).has_value(); });
    // The holder stays in the row for good while the block inside it comes and goes.
    helpHolder_ = new QWidget;
    auto* holderLayout = new QVBoxLayout(helpHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    source
        ->add(new CustomRow(QString(), helpHolder_,
                            [this, &s, chosen] {
                                // Deleting the block also clears the QPointer, so choosing the
                                // browser again makes a new one. Deleting when there is none does
                                // nothing.
                                if (chosen() != MediaControllerType::browser) {
                                    delete help_;
                                    return;
                                }
                                if (!help_) {
                                    help_ = new BrowserPageAccessHelp(s, media_, helpHolder_);
                                    helpHolder_->layout()->addWidget(help_);
                                    help_->show();
                                }
                                // Needed for a block kept from an earlier refresh; one just made
                                // has already done this in its constructor.
                                help_->refresh();
                            }))
        ->hiddenUnless([chosen] { return chosen() == MediaControllerType::browser; });
    auto current = [this] { return media_ ? media_->currentSource() : std::nullopt; };
    // Shows when something is being read and it is not what was chosen: with the browser chosen
    // and a Spotify controller running, the note names the latter. When both agree it is hidden.
    source
        ->add(new NoteRow(
            [current] {
                const auto type = current();
                return type ? QStringLiteral("Currently reading from ") + rawValue(*type) + QStringLiteral(".") : QString();
            },
            false))
        ->hiddenUnless([current, chosen] { return current() && *current() != chosen(); });

    auto* player = section(QStringLiteral("Player"));
    player->toggle(QStringLiteral("Coloured spectrum bars"), k::coloredSpectrogram);
    player->toggle(QStringLiteral("Animated spectrum in the closed notch"), k::useMusicVisualizer);
    player->toggle(QStringLiteral("Tint the player with the album art"), k::playerColorTinting);
    player->toggle(QStringLiteral("Show shuffle and repeat"), k::showShuffleAndRepeat);
    player->picker(QStringLiteral("Progress bar colour"), k::sliderColor);

    auto* sneak = section(QStringLiteral("Sneak peek"));
    // Style and duration are dimmed while announcements are off, but their stored values are kept.
    auto sneakOn = [&s] { return s.get(k::enableSneakPeek); };
    sneak->toggle(QStringLiteral("Announce track changes"), k::enableSneakPeek);
    sneak->picker(QStringLiteral("Style"), k::sneakPeekStyle)->disabledUnless(sneakOn);
    sneak
        ->slider(QStringLiteral("Show for"), k::waitInterval, 0.5,
                 [](double v) { return localDecimal(v, 1) + QLatin1Char('s'); }, 44)
        ->disabledUnless(sneakOn);

    auto* fullscreen = section(QStringLiteral("Fullscreen"));
    fullscreen->picker(QStringLiteral("Hide the notch in fullscreen"), k::hideNotchOption);

    auto* battery = section(QStringLiteral("Battery"));
    battery->toggle(QStringLiteral("Show the battery indicator"), k::showBatteryIndicator);
    battery->toggle(QStringLiteral("Show the percentage"), k::showBatteryPercentage);
    battery->toggle(QStringLiteral("Show charging icons"), k::showPowerStatusIcons);
    battery->toggle(QStringLiteral("Announce plugging in and unplugging"), k::showPowerStatusNotifications);

    // A hidden page skips the work of reading all its rows again. The help block follows the same
    // signal by itself, whether or not the page is visible.
    if (media_) connect(media_, &MediaStatus::changed, this, [this] {
            if (isVisible()) refresh();
        });
}

// Marks the choices that come with a note: an icon in the list and the note as its tool tip. The
// marks outlast later refreshes because PickerRow::refresh() refills the box only when the option
// texts differ.
void MediaPage::markSources() {
    // Once: what this system lacks does not change while it runs.
    QComboBox* combo = source_->control();
    const auto cases = allCases<MediaControllerType>();
    const QIcon mark(symbolPixmap(QStringLiteral("info.circle"), 16, LabelRow::neutral(), this));
    // Item i is taken to be the i-th case, so the picker has to list the sources in the order of
    // allCases(). The loop ends with the shorter of the two.
    for (int i = 0; i < combo->count() && i < int(cases.size()); ++i) {
        const auto note = media_->sourceNote(cases[size_t(i)]);
        combo->setItemIcon(i, note ? mark : QIcon());
        combo->setItemData(i, note ? QVariant(*note) : QVariant(), Qt::ToolTipRole);
    }
}

} // namespace tw
