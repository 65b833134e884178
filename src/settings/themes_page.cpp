/*
 * Lists the built-in themes followed by the saved ones, and stores the current look as a named
 * theme. The settings are the shared state: applying, deleting and saving write to them and leave
 * the rows alone. The rows are made afresh by rebuildList, which the constructor hands to the
 * list's row as a callback, so they show what the settings hold at that time. Saving depends on
 * the stored list being readable.
 */
#include "settings/themes_page.h"

#include "core/notch_theme.h"
#include "core/option_types.h"
#include "ui/symbols/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// The theme's accent and tint as two overlapping circles.
class ThemeSwatches final : public QWidget {
public:
    // A theme without an accent of its own shows the system's. Both colours are fixed here, so a
    // later change of the system accent shows only once the swatch is made again.
    ThemeSwatches(const NotchTheme& theme, QWidget* parent)
        : QWidget(parent), accent_(theme.accent ? NotchTheme::decode(*theme.accent) : systemAccentColor()),
          tint_(NotchTheme::decode(theme.notchTint)) {
        setFixedSize(26, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        // Drawn second, so the tint covers the accent where the two meet, from x 11 to 15.
        p.setBrush(tint_);
        p.drawEllipse(QRectF(11, 1, 14, 14));
        // A faint outline keeps a colour close to the background visible. The ink is read at each
        // paint, so it follows the palette, unlike the two fills.
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.15);
        p.setPen(QPen(ink, 0.5));
        p.setBrush(Qt::NoBrush);
        // The radius is half the height of 15, which rounds the ends fully.
        p.drawRoundedRect(QRectF(0.5, 0.5, 25, 15), 7.5, 7.5);
    }

private:
    QColor accent_;
    QColor tint_;
};

QString trimmed(const QString& text) { return text.trimmed(); }

} // namespace

ThemesPage::ThemesPage(Settings& settings) : FormPage(settings) {
    auto* themes = section(QStringLiteral("Themes"));
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(8);
    themes->add(new CustomRow(QString(), list_, [this] { rebuildList(); }));

    auto* saving = section(QStringLiteral("Save the current look"));
    auto* field = new QWidget;
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(field);
    name_->setPlaceholderText(QStringLiteral("Theme name"));
    name_->setAccessibleName(QStringLiteral("Theme name"));
    save_ = new QPushButton(QStringLiteral("Save"), field);
    row->addWidget(name_, 1);
    row->addWidget(save_);
    auto updateButton = [this] { save_->setEnabled(!trimmed(name_->text()).isEmpty()); };
    connect(name_, &QLineEdit::textChanged, this, updateButton);
    connect(name_, &QLineEdit::returnPressed, this, &ThemesPage::save);
    connect(save_, &QPushButton::clicked, this, &ThemesPage::save);
    // textChanged has not fired yet, so without this call the button would start enabled beside an
    // empty field.
    updateButton();
    Settings& s = settings_;
    // One test serves both rows below, with opposite answers: the field is usable or the warning
    // is shown.
    auto readable = [&s] { return savedThemesReadable(s); };
    saving->add(new CustomRow(QString(), field))->disabledUnless(readable);
    saving
        ->add(new LabelRow([] {
            return LabelRow::State{QStringLiteral("exclamationmark.triangle.fill"),
                                   QStringLiteral("The saved themes cannot be read, so they are not listed and saving "
                                                  "is off: a save would replace them."),
                                   LabelRow::warning()};
        }))
        ->hiddenUnless([readable] { return !readable(); });
    saving->note(QStringLiteral("Captures the accent colour, notch tint and strength, glow, and the progress and "
                                "spectrum colours from the Appearance tab."));
}

void ThemesPage::refresh() { FormPage::refresh(); }

void ThemesPage::save() {
    const QString name = trimmed(name_->text());
    // Return in the field comes here without passing the button, so the button's disabled state
    // alone would not keep a blank name out.
    if (name.isEmpty()) return;
    std::vector<NotchTheme> saved = savedThemes(settings_);
    // Saving under a name in use replaces that theme and moves it to the end: with A, B and C
    // stored, saving B gives A, C, B. Upper and lower case count as different names.
    std::erase_if(saved, [&](const NotchTheme& t) { return t.name == name; });
    saved.push_back(currentTheme(settings_, name));
    // A stored list that cannot be read is never replaced; then nothing is
    // marked as saved either.
    if (!saveThemes(settings_, saved)) return;
    settings_.set(key::activeThemeName, name);
    // Clearing also disables the button again, through textChanged.
    name_->clear();
}

void ThemesPage::rebuildList() {
    // The old rows go first, as the loop below only appends.
    clearLayout(listLayout_);
    const std::vector<NotchTheme> saved = savedThemes(settings_);
    std::vector<NotchTheme> all = NotchTheme::builtIns();
    all.insert(all.end(), saved.begin(), saved.end());
    const QString active = settings_.get(key::activeThemeName);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (const NotchTheme& theme : all) {
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("theme"));
        row->setProperty("themeName", theme.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new ThemeSwatches(theme, row));
        auto* name = textLabel(theme.name, row);
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(name);
        if (theme.name == active) {
            auto* check = symbolLabel(QStringLiteral("checkmark"), 14, secondary, row);
            check->setObjectName(QStringLiteral("checkmark"));
            layout->addWidget(check);
        }
        layout->addStretch(1);
        auto* apply = new QPushButton(QStringLiteral("Apply"), row);
        apply->setAccessibleName(QStringLiteral("Apply ") + theme.name);
        // Holds the theme by value: the vector ends with this call, while the button lives on.
        connect(apply, &QPushButton::clicked, this, [this, theme] { applyTheme(settings_, theme); });
        layout->addWidget(apply);
        const bool isSaved =
            std::any_of(saved.begin(), saved.end(), [&](const NotchTheme& t) { return t.name == theme.name; });
        if (isSaved) {
            auto* trash = new QToolButton(row);
            trash->setObjectName(QStringLiteral("delete"));
            trash->setAccessibleName(QStringLiteral("Delete ") + theme.name);
            trash->setToolTip(plainToolTip(QStringLiteral("Delete ") + theme.name));
            trash->setAutoRaise(true);
            trash->setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("trash"), QSize(32, 32), secondary))));
            // Reads the list again at the press, so themes saved or removed since the row was made
            // are not undone. The name is what identifies the theme, as positions may have shifted
            // by then.
            connect(trash, &QToolButton::clicked, this, [this, name = theme.name] {
                std::vector<NotchTheme> list = savedThemes(settings_);
                std::erase_if(list, [&](const NotchTheme& t) { return t.name == name; });
                saveThemes(settings_, list);
            });
            layout->addWidget(trash);
        }
        listLayout_->addWidget(row);
        // A child made after its parent became visible starts hidden, and the layout would show it
        // only later, from the event loop.
        row->show();
    }
}

} // namespace tw
