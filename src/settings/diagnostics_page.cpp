/*
 * Shows a diagnostics report and asks for new checks, without gathering any findings itself.
 * Control runs in a loop: showing the page, the button or Ctrl+R calls refresh() on the report,
 * its changed signal leads to rebuildSoon(), and rebuild() copies the report's present state into
 * the widgets. Section widgets are kept from one report to the next and matched by position. The
 * report, the queue and the clipboard come from the shared services and may be null, so each use
 * checks first; without a queue a rebuild runs at once.
 */
#include "settings/diagnostics_page.h"

#include "core/diagnostic_log.h"
#include "platform/clipboard.h"
#include "settings/diagnostics_section.h"
#include "settings/reader_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

QString DiagnosticsPage::checkedTime(const QDateTime& moment) {
    // Hours, minutes and seconds in the locale's style, without the zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Qt writes the time zone as the letter t, so a format like "h:mm:ss AP t" loses it here, and
    // trimmed() below takes off the space left at the end.
    format.remove(QLatin1Char('t'));
    return QLocale().toString(moment.toLocalTime().time(), format.trimmed());
}

DiagnosticsPage::DiagnosticsPage(SettingsServices& services) : services_(services) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    content_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // The sections get a layout of their own, so that rebuild() can append to it and a new section
    // still lands above the log.
    sections_ = new QVBoxLayout;
    sections_->setSpacing(18);
    column->addLayout(sections_);

    logToggle_ = new QToolButton(content_);
    logToggle_->setText(QStringLiteral("Recent log"));
    // An arrow button names itself after its arrow otherwise.
    logToggle_->setAccessibleName(QStringLiteral("Recent log"));
    logToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    logToggle_->setAutoRaise(true);
    logToggle_->setCheckable(true);
    QFont headline = logToggle_->font();
    headline.setBold(true);
    logToggle_->setFont(headline);
    log_ = textLabel({}, content_);
    log_->setObjectName(QStringLiteral("log"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(10);
    log_->setFont(mono);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log_->setWordWrap(true);
    log_->setContentsMargins(0, 4, 0, 0);
    connect(logToggle_, &QToolButton::toggled, this, [this](bool on) {
        // Remembered apart from the label's visibility, because rebuild() also hides the log when
        // it is empty and has to know whether to bring it back.
        showingLog_ = on;
        logToggle_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        log_->setVisible(on);
    });
    // toggled fires only on a change, so the closed state the button starts in is set by hand, in
    // line with showingLog_ being false.
    logToggle_->setArrowType(Qt::RightArrow);
    log_->hide();
    column->addWidget(logToggle_, 0, Qt::AlignLeft);
    column->addWidget(log_);
    column->addStretch(1);
    scroll->setWidget(content_);
    // The scroll area takes all the spare height, so the bar below stays in view however long the
    // report grows.
    outer->addWidget(scroll, 1);

    outer->addWidget(new Divider(this));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    // Not the page's 0, which would join the buttons.
    bar->setSpacing(8);
    checked_ = textLabel({}, secondaryColor(this), this);
    checked_->setObjectName(QStringLiteral("checked"));
    checked_->setFont(captionFont());
    reveal_ = new QPushButton(QStringLiteral("Reveal log"), this);
    copy_ = new QPushButton(QStringLiteral("Copy report"), this);
    recheck_ = new QPushButton(QStringLiteral("Re-check"), this);
    bar->addWidget(checked_);
    bar->addStretch(1);
    bar->addWidget(reveal_);
    bar->addWidget(copy_);
    bar->addWidget(recheck_);
    outer->addLayout(bar);

    connect(reveal_, &QPushButton::clicked, this, [this] {
        const QString path = DiagnosticLog::fileURL();
        if (services_.revealFile) services_.revealFile(path);
    });
    connect(copy_, &QPushButton::clicked, this, &DiagnosticsPage::copyReport);
    auto recheck = [this] {
        if (services_.diagnostics) services_.diagnostics->refresh();
    };
    connect(recheck_, &QPushButton::clicked, this, recheck);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The shortcut answers only while the focus is on this page or a child of it, which leaves
    // Ctrl+R free elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, recheck);

    if (services_.diagnostics)
        connect(services_.diagnostics, &DiagnosticsReport::changed, this, &DiagnosticsPage::rebuildSoon);
    // Fills the page from what the report already holds; the fresh check follows in showEvent().
    rebuild();
}

void DiagnosticsPage::rebuildSoon() {
    // A burst of checks (each call of the report's D-Bus method is one) shows
    // the last of them, once.
    if (!services_.queue) return rebuild();
    // While the token is pending, further changes add nothing: five changes in one turn give one
    // rebuild. It reads the report when it runs, not when it was queued.
    if (!pendingRebuild_.isPending()) pendingRebuild_ = services_.queue->after(0, [this] { rebuild(); });
}

void DiagnosticsPage::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    // Every showing checks afresh.
    if (services_.diagnostics) services_.diagnostics->refresh();
}

void DiagnosticsPage::copyReport() {
    if (!services_.diagnostics) return;
    if (services_.systemClipboard) {
        auto data = std::make_unique<QMimeData>();
        data->setText(services_.diagnostics->plainText());
        services_.systemClipboard->write(std::move(data), Clipboard::Write::copy);
    }
    copy_->setText(QStringLiteral("Copied"));
    if (services_.queue)
        copiedReset_ = services_.queue->after(copiedFor, [this] { copy_->setText(QStringLiteral("Copy report")); });
}

// Brings the widgets in line with the report without starting over. With three boxes and a report
// of two sections, the last box is deleted and the first two are refilled. No report counts as no
// sections, an empty log and no time.
void DiagnosticsPage::rebuild() {
    const DiagnosticsReport* report = services_.diagnostics;
    const size_t wanted = report ? report->sections().size() : 0;
    while (sectionBoxes_.size() > wanted) {
        // Deleting a widget also takes it out of its parent and layout, so only the pointer is
        // left to drop.
        delete sectionBoxes_.back();
        sectionBoxes_.pop_back();
    }
    for (size_t i = 0; i < wanted; ++i) {
        // i can reach the size but not pass it, since each turn adds the box it is about to fill.
        if (i == sectionBoxes_.size()) {
            sectionBoxes_.push_back(new DiagnosticsSection(content_));
            sections_->addWidget(sectionBoxes_.back());
        }
        sectionBoxes_[i]->setSection(report->sections()[i]);
        // A child made after its parent is on screen stays hidden until it is shown.
        sectionBoxes_[i]->show();
    }
    const QStringList lines = report ? report->recentLog() : QStringList();
    logToggle_->setHidden(lines.isEmpty());
    setShownText(log_, lines.join(QLatin1Char('\n')));
    // An empty log hides the text but leaves showingLog_ alone, so a log the user had open returns
    // with the next lines.
    log_->setVisible(!lines.isEmpty() && showingLog_);
    // An invalid time leaves the label blank instead of a "Checked" with nothing after it.
    checked_->setText(report && report->generated().isValid()
                          ? QStringLiteral("Checked ") +
                                checkedTime(report->generated())
                          : QString());
}

} // namespace tw
