/*
 * Builds the form for the clipboard history: whether to record, how many entries to keep and how
 * many there are now. The switch and the limit live in the settings, while the count and the
 * clearing go to services_.clipboard, which may be null and then counts as holding nothing. Its
 * changes refresh the page only while it is visible.
 */
#include "settings/clipboard_page.h"

#include "core/number_text.h"
#include "shelf/clipboard_manager.h"

namespace tw {

namespace {

namespace k = key;
// The picker's names, its current index and its setter all go by position in this array, so a
// value added here appears in all three.
constexpr qint64 limits[] = {10, 20, 50, 100};

} // namespace

ClipboardPage::ClipboardPage(SettingsServices& services) : FormPage(services.settings), services_(services) {
    Settings& s = settings_;

    auto* history = section(QStringLiteral("History"));
    history->toggle(QStringLiteral("Remember what I copy"), k::clipboardHistoryEnabled);
    history
        ->add(new PickerRow(
            QStringLiteral("Keep"),
            [] {
                QStringList names;
                for (qint64 n : limits) names << localNumber(n) + QStringLiteral(" items");
                return names;
            },
            [&s] {
                // A stored limit that is not in the array, say 30, gives -1 for no match. The
                // setter below ignores -1, so such a value is not overwritten until a listed one
                // is chosen.
                const qint64 limit = s.get(k::clipboardHistoryLimit);
                for (int i = 0; i < int(std::size(limits)); ++i)
                    if (limits[i] == limit) return i;
                return -1;
            },
            [&s](int index) {
                if (index >= 0 && index < int(std::size(limits))) s.set(k::clipboardHistoryLimit, limits[index]);
            }))
        ->disabledUnless([&s] { return s.get(k::clipboardHistoryEnabled); });
    auto count = [this] { return services_.clipboard ? int(services_.clipboard->entries().size()) : 0; };
    history->add(new ValueRow(QStringLiteral("Stored now"), [count] { return localNumber(count()); }));
    history
        ->add((new ButtonRow(QStringLiteral("Clear history"),
                             [this] {
                                 if (services_.clipboard) services_.clipboard->clear();
                             }))
                  ->destructive())
        ->disabledUnless([count] { return count() > 0; });

    auto* privacy = section(QStringLiteral("Privacy"));
    privacy->note(QStringLiteral("Entries marked concealed, transient or auto-generated are skipped, so passwords copied "
                                 "from a password manager are never recorded. Only text survives a restart — copied "
                                 "images and files are kept for the current session only."));

    if (services_.clipboard) connect(services_.clipboard, &ClipboardManager::changed, this, [this] {
            if (isVisible()) refresh();
        });
}

} // namespace tw
