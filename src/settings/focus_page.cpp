/*
 * Builds the focus form from rows that read and write the settings through small functions, so the
 * page keeps no copy of a setting. The same functions decide whether a row shows or can be used.
 * Typed sites pass through cleanedSite() both to enable Add and to be stored, which keeps one host
 * from being added under several spellings. Applications come from a replaceable chooser and are
 * stored by id, to be looked up again when the list is drawn. The focus manager and the
 * application list may be null and are checked where they are used.
 */
#include "settings/focus_page.h"

#include "agenda/focus_manager.h"
#include "core/number_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tw {

namespace {

namespace k = key;

// The pickers keep references to these arrays for as long as their rows live, so the arrays must
// have static storage and not be locals of the constructor.
constexpr qint64 sessionLengths[] = {15, 25, 45, 60, 90};
constexpr qint64 breakLengths[] = {3, 5, 10, 15};

// Makes a picker over a fixed list of minutes, translating between stored value and index. For
// sessionLengths a stored 45 gives index 2, and choosing index 3 stores 60. A stored value outside
// the list, such as 30, gives -1 and is not rewritten by being read. The key is copied into the
// functions, but the settings are held by reference and must outlive the row.
template <size_t N> PickerRow* minutesPicker(const QString& label, Settings& s, const IntKey& key, const qint64 (&choices)[N]) {
    return new PickerRow(
        label,
        [&choices] {
            QStringList names;
            for (qint64 n : choices) names << localNumber(n) + QStringLiteral(" minutes");
            return names;
        },
        [&s, key, &choices] {
            for (size_t i = 0; i < N; ++i)
                if (choices[i] == s.get(key)) return int(i);
            return -1;
        },
        [&s, key, &choices](int index) {
            // Drops an index of -1 or one past the end, which would read outside the array.
            if (index >= 0 && index < int(N)) s.set(key, choices[index]);
        });
}

// A text field bound to a text setting, stored on every edit.
QLineEdit* shortcutField(Settings& s, const StringKey& key, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("Shortcut name"));
    field->setMinimumWidth(220);
    // textEdited fires for the user's typing but not for setText(), so filling the field from the
    // setting does not write it back.
    QObject::connect(field, &QLineEdit::textEdited, field, [&s, key](const QString& text) { s.set(key, text); });
    return field;
}

// Tests one dot-separated part of a host name: 1 to 63 characters, letters, digits and hyphens,
// with no hyphen at either end. Capitals fail, so the host has to be in lower case by now: "news"
// passes, "News" and "-news" do not.
bool isHostLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (QChar c : label)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || c == u'-')) return false;
    return true;
}

// The chooser used unless another is set. It blocks until the dialog closes and returns the ids in
// the order of the list, not of the clicks. Cancelling and accepting with nothing selected both
// give an empty list, which the caller treats alike.
QStringList chooseFromList(QWidget* parent, const std::vector<InstalledApplication>& apps) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Add an app"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(24, 24));
    for (const auto& app : apps) {
        auto* item = new QListWidgetItem(app.icon, app.name, list);
        // The id travels with the item, because the result needs ids while the list shows names,
        // and two applications may share a name.
        item->setData(Qt::UserRole, app.id);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The first press of a double click has already selected the item, so accepting here returns
    // it.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(360, 420);
    QStringList ids;
    if (dialog.exec() != QDialog::Accepted) return ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) ids << list->item(i)->data(Qt::UserRole).toString();
    return ids;
}

} // namespace

QString FocusPage::cleanedSite(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    // Without a scheme QUrl would read "example.com" as a path and report an empty host.
    if (!text.contains(QLatin1String("://"))) text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return {};
    // toAce() turns a name with other letters into its "xn--" form, so the label test below needs
    // to know only ASCII. A name it cannot convert comes out empty and fails the count of labels.
    QString host = QString::fromLatin1(QUrl::toAce(url.host().toLower()));
    if (host.endsWith(u'.')) host.chop(1);
    if (host.startsWith(QLatin1String("www."))) host.remove(0, 4);
    // 253 characters is the longest host name DNS allows in written form.
    if (host.size() > 253) return {};
    const QStringList labels = host.split(u'.');
    // A site has a name and a domain; "localhost" or "com" alone is no site.
    if (labels.size() < 2) return {};
    for (const QString& label : labels)
        if (!isHostLabel(label)) return {};
    return host;
}

QString FocusPage::focusedTime(qint64 minutes) {
    // 125 minutes give "2h 5m" and 60 give "1h 0m": the minutes are written even when they are
    // zero. Up to 59 the hours are left out.
    if (minutes > 59)
        return localNumber(minutes / 60) + QStringLiteral("h ") + localDigits(minutes % 60) + QLatin1Char('m');
    return localDigits(minutes) + QLatin1Char('m');
}

FocusPage::FocusPage(SettingsServices& services)
    : FormPage(services.settings), services_(services), chooseApps_(chooseFromList) {
    // The functions below capture s by reference. It names the settings object itself and not a
    // local, so they stay usable once the constructor has returned.
    Settings& s = settings_;
    // Conditions are functions and not values read now, so a later switch of the setting or start
    // of a session counts when they are next asked.
    auto pomodoro = [&s] { return s.get(k::focusPomodoro); };
    auto active = [this] { return services_.focus && services_.focus->isActive(); };

    auto* session = section(QStringLiteral("Session"));
    session->add(minutesPicker(QStringLiteral("Default length"), s, k::focusDefaultMinutes, sessionLengths));
    session->toggle(QStringLiteral("Show the countdown in the closed notch"), k::focusShowInClosedNotch);
    session->toggle(QStringLiteral("Pause playback when a session starts"), k::focusPauseMusic);
    session->toggle(QStringLiteral("Pomodoro cycles"), k::focusPomodoro);
    session->add(minutesPicker(QStringLiteral("Break length"), s, k::focusBreakMinutes, breakLengths))
        ->disabledUnless(pomodoro);
    session->note(QStringLiteral("A finished stretch rolls into a break and back again, instead of ending the session."))
        ->hiddenUnless(pomodoro);
    auto* running = new QWidget;
    auto* runningLayout = new QHBoxLayout(running);
    runningLayout->setContentsMargins(0, 0, 0, 0);
    auto* remaining = textLabel({}, running);
    remaining->setObjectName(QStringLiteral("remaining"));
    remaining->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* stop = new QPushButton(QStringLiteral("Stop"), running);
    connect(stop, &QPushButton::clicked, this, [this] {
        if (services_.focus) services_.focus->stop();
    });
    runningLayout->addWidget(remaining);
    runningLayout->addWidget(stop);
    // The last argument is the row's own refresh: it fetches the remaining time anew, or clears
    // the text when there is no focus manager.
    auto* runningRow = session->add(new CustomRow(QStringLiteral("Running"), running, [this, remaining] {
        remaining->setText(services_.focus ? services_.focus->remainingText() : QString());
    }));
    runningRow->hiddenUnless(active);

    auto* blocking = section(QStringLiteral("Website blocking"));
    blocking->toggle(QStringLiteral("Block distracting sites during a session"), k::focusBlockWebsites);
    auto browsers = [this] { return services_.focus ? services_.focus->supportedInstalledBrowsers() : QStringList(); };
    auto scriptable = [this] { return services_.focus && services_.focus->canScriptBrowsers(); };
    // This note and the warning after it have opposite conditions on the same browser list, so one
    // of them applies at a time. With an empty list, the warning further tells a system that could
    // script browsers but has none from one that cannot script them.
    blocking
        ->add(new NoteRow(
            [browsers] {
                return QStringLiteral("Tabs on the blocklist are sent to a placeholder page in ") +
                       browsers().join(QStringLiteral(", ")) +
                       QStringLiteral(". Tarnwick asks for Automation access the first time it does this.");
            },
            false))
        ->hiddenUnless([browsers] { return !browsers().isEmpty(); });
    // Blocking drives browsers by script: where none can be scripted the
    // list is kept for a system that can, and nothing is blocked.
    blocking
        ->add(new LabelRow([scriptable] {
            return LabelRow::State{QStringLiteral("exclamationmark.triangle"),
                                   scriptable() ? QStringLiteral("No supported browser found. Safari, Chrome, Brave, "
                                                                 "Edge and Arc can be policed.")
                                                : QStringLiteral("Sites are not blocked on this system: no browser can "
                                                                 "be scripted here. The blocklist is kept for a system "
                                                                 "where they can be."),
                                   LabelRow::neutral()};
        }))
        ->hiddenUnless([browsers] { return browsers().isEmpty(); });

    auto* apps = section(QStringLiteral("Apps"));
    apps->note(QStringLiteral("Listed apps get hidden while a session runs. Hiding needs no special access — actually "
                              "stopping an app would."));
    // The list is filled from the setting each time this function runs; nothing about the items is
    // kept in the page.
    apps->add(new ListRow([this, &s](ListRow& list) {
        for (const QString& id : s.get(k::focusBlockedApps)) {
            auto remove = [&s, id] {
                // The stored list is read again at the click, since it may have changed after this
                // item was drawn. Removing by id instead of by position keeps that right, and
                // drops repeated entries as well.
                QStringList stored = s.get(k::focusBlockedApps);
                stored.removeAll(id);
                s.set(k::focusBlockedApps, stored);
            };
            const auto app = services_.applications ? services_.applications->find(id) : std::nullopt;
            if (app && !app->icon.isNull())
                list.addItem(app->icon.pixmap(QSize(16, 16), devicePixelRatioF()), app->name, remove);
            else if (app)
                list.addItem(symbolPixmap(QStringLiteral("questionmark.app"), 16, secondaryColor(this), this),
                             app->name, remove);
            else
                list.addItem(symbolPixmap(QStringLiteral("questionmark.app"), 16, secondaryColor(this), this), id,
                             remove);
        }
    }));
    apps->add(new ButtonRow(QStringLiteral("Add an app…"), [this] { pickApp(); }));

    auto* shortcuts = section(QStringLiteral("Shortcuts"));
    auto* start = shortcutField(s, k::focusStartShortcut, this);
    auto* end = shortcutField(s, k::focusEndShortcut, this);
    // Makes the refresh function for one field. Field and key are copied into it, because these
    // parameters are gone when the call returns.
    auto fieldRefresh = [&s](QLineEdit* field, const StringKey& key) {
        return [&s, field, key] {
            // Not while typing: the field already shows what it stored.
            if (!field->hasFocus() && field->text() != s.get(key)) field->setText(s.get(key));
        };
    };
    shortcuts->add(new CustomRow(QStringLiteral("Run at start"), start, fieldRefresh(start, k::focusStartShortcut)));
    shortcuts->add(new CustomRow(QStringLiteral("Run at end"), end, fieldRefresh(end, k::focusEndShortcut)));
    // The note that names must match a Shortcuts workflow would promise what
    // this system cannot do: it has no such tool.
    shortcuts->note(QStringLiteral("This system has no Shortcuts tool: the names are kept, and each run is logged as "
                                   "failed."),
                    true);

    auto* statistics = section(QStringLiteral("Statistics"));
    statistics->add(new ValueRow(QStringLiteral("Sessions completed"),
                                 [&s] { return localNumber(s.get(k::focusSessionsCompleted)); }));
    statistics->add(new ValueRow(QStringLiteral("Time focused"), [&s] { return focusedTime(s.get(k::focusMinutesTotal)); }));
    statistics->add(new ButtonRow(QStringLiteral("Reset statistics"), [&s] {
        s.set(k::focusSessionsCompleted, qint64(0));
        s.set(k::focusMinutesTotal, qint64(0));
    }));

    auto* blocked = section(QStringLiteral("Blocklist"));
    auto* entry = new QWidget;
    auto* entryLayout = new QHBoxLayout(entry);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    site_ = new QLineEdit(entry);
    site_->setPlaceholderText(QStringLiteral("news.example.com"));
    site_->setAccessibleName(QStringLiteral("Website to block"));
    addSite_ = new QPushButton(QStringLiteral("Add"), entry);
    entryLayout->addWidget(site_, 1);
    entryLayout->addWidget(addSite_);
    // The same test as in addSite(), so the button is enabled just when the text names a host.
    auto updateAdd = [this] { addSite_->setEnabled(!cleanedSite(site_->text()).isEmpty()); };
    connect(site_, &QLineEdit::textChanged, this, updateAdd);
    // Return reaches addSite() without passing through the button, so addSite() has to check the
    // text for itself.
    connect(site_, &QLineEdit::returnPressed, this, &FocusPage::addSite);
    connect(addSite_, &QPushButton::clicked, this, &FocusPage::addSite);
    // textChanged has not fired for the empty field, so the button is set to its first state by
    // hand.
    updateAdd();
    blocked->add(new CustomRow(QString(), entry));
    blocked->add(new ListRow([this, &s](ListRow& list) {
        // Drawn at every filling, so the symbol takes the text colour the page has at that moment.
        const QPixmap globe = symbolPixmap(QStringLiteral("globe"), 16, palette().color(QPalette::WindowText), this);
        for (const QString& host : blocklist())
            list.addItem(globe, host, [this, &s, host] {
                QStringList entries = blocklist();
                entries.removeAll(host);
                s.set(k::focusBlocklist, entries);
            });
    }));
    auto* bulk = new QWidget;
    auto* bulkLayout = new QHBoxLayout(bulk);
    bulkLayout->setContentsMargins(0, 0, 0, 0);
    auto* restore = new QPushButton(QStringLiteral("Restore defaults"), bulk);
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    auto* removeAll = new QPushButton(QStringLiteral("Remove all"), bulk);
    removeAll->setObjectName(QStringLiteral("removeAll"));
    bulkLayout->addWidget(restore);
    bulkLayout->addStretch(1);
    bulkLayout->addWidget(removeAll);
    // Replaces the whole list: sites the user added go, and defaults that were removed come back.
    connect(restore, &QPushButton::clicked, this, [&s] { s.set(k::focusBlocklist, Settings::defaultBlocklist()); });
    connect(removeAll, &QPushButton::clicked, this, [&s] { s.set(k::focusBlocklist, QStringList()); });
    // This row has no label and uses its refresh only to dim Remove all while the list is empty.
    blocked->add(new CustomRow(QString(), bulk, [this, removeAll] { removeAll->setEnabled(!blocklist().isEmpty()); }));

    // Only the running row is brought up to date, its text and its conditions, instead of the
    // whole form. While the page is hidden the signal costs nothing.
    if (services_.focus) connect(services_.focus, &FocusManager::changed, this, [this, runningRow] {
            if (!isVisible()) return;
            runningRow->refresh();
            runningRow->applyConditions();
        });
}

void FocusPage::refresh() { FormPage::refresh(); }

QStringList FocusPage::blocklist() const { return settings_.get(key::focusBlocklist); }

// Stores the typed site unless it names no host or is listed already; in both cases the text stays
// in the field to be corrected. After a success the field is cleared, and through textChanged that
// disables Add again.
void FocusPage::addSite() {
    const QString host = cleanedSite(site_->text());
    if (host.isEmpty()) return;
    QStringList entries = blocklist();
    if (entries.contains(host)) return;
    entries << host;
    settings_.set(key::focusBlocklist, entries);
    site_->clear();
}

// Runs the chooser and adds what it returns. Without an application service the chooser still
// opens, with an empty list. An empty answer leaves the setting unwritten.
void FocusPage::pickApp() {
    const std::vector<InstalledApplication> apps =
        services_.applications ? services_.applications->list() : std::vector<InstalledApplication>();
    const QStringList chosen = chooseApps_(this, apps);
    if (chosen.isEmpty()) return;
    // Read only after the chooser has returned: a modal dialog runs an event loop of its own, and
    // the setting could change meanwhile.
    QStringList stored = settings_.get(key::focusBlockedApps);
    // The test runs against the growing list, so repeats within the answer are dropped too. With b
    // stored, an answer of a, b, a adds a once.
    for (const QString& id : chosen)
        if (!id.isEmpty() && !stored.contains(id)) stored << id;
    settings_.set(key::focusBlockedApps, stored);
}

} // namespace tw
