#pragma once

#include "core/settings.h"
#include "settings/shown_value_slider.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QLayout;
class QVBoxLayout;

namespace tw {

// One row of a form page. It shows what the store holds whenever the page
// refreshes and writes only when the user acts on it.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRow(QString label = {}, QWidget* parent = nullptr);
    QString label() const { return label_; }

    // Re-reads the store. Never writes.
    virtual void refresh() {}

    // Conditions re-evaluated on every refresh: a disabled row stays in place
    // dimmed, a hidden one leaves the section.
    SettingsRow* disabledUnless(std::function<bool()> condition);
    SettingsRow* hiddenUnless(std::function<bool()> condition);
    void applyConditions();

protected:
    // What a false "disabled unless" dims: the whole row by default.
    virtual void setOperable(bool operable) { setEnabled(operable); }

    QString label_;
    std::function<bool()> enabledWhen_;
    std::function<bool()> shownWhen_;
};

class ToggleRow : public SettingsRow {
    Q_OBJECT
public:
    ToggleRow(QString label, std::function<bool()> read, std::function<void(bool)> write);
    void refresh() override;
    QCheckBox* control() const { return box_; }

private:
    QCheckBox* box_;
    std::function<bool()> read_;
};

// Options in their listed order; an index the options do not have (-1)
// shows no selection.
class PickerRow : public SettingsRow {
    Q_OBJECT
public:
    PickerRow(QString label, std::function<QStringList()> options, std::function<int()> index,
              std::function<void(int)> choose);
    void refresh() override;
    QComboBox* control() const { return combo_; }

private:
    QComboBox* combo_;
    std::function<QStringList()> options_;
    std::function<int()> index_;
};

struct SliderRange {
    double minimum;
    double maximum;
    double step;
};

// A slider over a stored number. It shows the stored value clamped to its
// range and never writes that clamped value back by itself.
class SliderRow : public SettingsRow {
    Q_OBJECT
public:
    SliderRow(QString label, SliderRange range, std::function<double()> read, std::function<void(double)> write,
              std::function<QString(double)> readout = {}, int readoutWidth = 0);
    void refresh() override;
    QSlider* control() const { return slider_; }
    // The readout's text; empty without one.
    QString readoutText() const;
    // The value the slider shows.
    double shownValue() const;
    // A false condition dims the slider alone, not its label.
    void dimControlOnly() { controlOnly_ = true; }

protected:
    void setOperable(bool operable) override;

private:
    double valueAt(int tick) const;
    SliderRange range_;
    ShownValueSlider* slider_;
    QLabel* readout_ = nullptr;
    bool controlOnly_ = false;
    std::function<double()> read_;
    std::function<QString(double)> format_;
};

class NoteRow : public SettingsRow {
    Q_OBJECT
public:
    explicit NoteRow(QString text, bool tertiary = false);
    // A text read on every refresh.
    NoteRow(std::function<QString()> text, bool tertiary);
    void refresh() override;
    QString text() const;

private:
    QLabel* caption_ = nullptr;
    std::function<QString()> read_;
};

// A caption with a leading symbol in a state colour, read on every refresh.
class LabelRow : public SettingsRow {
    Q_OBJECT
public:
    struct State {
        QString symbol;
        QString text;
        QColor color;
    };
    explicit LabelRow(std::function<State()> state);
    void refresh() override;
    QString text() const;
    static QColor good();
    static QColor warning();
    static QColor neutral();

private:
    QLabel* icon_;
    QLabel* caption_;
    std::function<State()> state_;
};

class ButtonRow : public SettingsRow {
    Q_OBJECT
public:
    ButtonRow(QString text, std::function<void()> action, bool small = false);
    QPushButton* button() const { return button_; }
    // Drawn in red while it can be pressed: the action removes something.
    ButtonRow* destructive();
    // The button's text read on every refresh; the row keeps its label.
    ButtonRow* textFrom(std::function<QString()> text);
    void refresh() override;

private:
    QPushButton* button_;
    std::function<QString()> text_;
};

// A label leading and a read-only value trailing, read on every refresh.
class ValueRow : public SettingsRow {
    Q_OBJECT
public:
    ValueRow(QString label, std::function<QString()> value);
    void refresh() override;
    QLabel* value() const { return value_; }

private:
    QLabel* value_;
    std::function<QString()> read_;
};

// Items rebuilt from the store on every refresh: folders, hosts, apps,
// devices. Each item is a widget named "item" whose "text" property holds
// what it shows.
class ListRow : public SettingsRow {
    Q_OBJECT
public:
    using Fill = std::function<void(ListRow& list)>;
    explicit ListRow(Fill fill);
    void refresh() override;
    // Called from the fill: one item of a leading icon, a text and, when
    // `remove` is set, a trailing "minus.circle.fill" button named "remove".
    QWidget* addItem(const QPixmap& icon, const QString& text, std::function<void()> remove = {});
    // Any other widget as an item.
    void addWidget(QWidget* item, const QString& text);
    QStringList itemTexts() const;
    std::vector<QWidget*> items() const;

private:
    Fill fill_;
    QVBoxLayout* layout_;
};

// Takes every item out of the layout; their widgets go later, since the
// pressed button may be among them.
void clearLayout(QLayout* layout);

// Every label of a page is made here, and shows its text as it is: names,
// titles, paths and messages from outside are never read as markup.
QLabel* textLabel(const QString& text = {}, QWidget* parent = nullptr);
// Shows `text` on a label as it is, its emoji sequences whole and in colour
// in the desktop's emoji font, as the notch draws them; the label's
// "plainText" property keeps the text given.
void setShownText(QLabel* label, const QString& text);
QLabel* textLabel(const QString& text, const QColor& color, QWidget* parent);
// A label holding only a symbol; its "symbol" property names it.
QLabel* symbolLabel(const QString& symbol, int side, const QColor& color, QWidget* parent);
// Tool tips guess at markup: this one shows `text` as it is.
QString plainToolTip(const QString& text);
void setTextColor(QWidget* widget, const QColor& color);

// A symbol drawn at `side` points in `color`, for labels in rows.
QPixmap symbolPixmap(const QString& symbol, int side, const QColor& color, const QWidget* on);
QColor secondaryColor(const QWidget* widget, bool tertiary = false);
// The side of a symbol or a mark beside `widget`'s text: `atLeast`, or more
// where a larger font needs it, so that it grows with the text.
int symbolSide(const QWidget* widget, int atLeast);
QFont captionFont();

// Any other control (lists, swatch grids, colour wells); `refresh` redraws it.
class CustomRow : public SettingsRow {
    Q_OBJECT
public:
    CustomRow(QString label, QWidget* content, std::function<void()> refresh = {});
    void refresh() override;
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    std::function<void()> refresh_;
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Re-reads everything shown; never writes.
    virtual void refresh() {}
};

class FormPage;

// A titled group of rows.
class FormSection : public QWidget {
    Q_OBJECT
public:
    FormSection(FormPage& page, QString header);
    QString header() const { return header_; }
    const std::vector<SettingsRow*>& rows() const { return rows_; }

    template <typename R> R* add(R* row) {
        addRow(row);
        return row;
    }
    ToggleRow* toggle(const QString& label, const BoolKey& key);
    template <typename E> PickerRow* picker(const QString& label, const OptionKey<E>& key);
    // A slider over the whole range the key reads, in `step`s.
    SliderRow* slider(const QString& label, const DoubleKey& key, double step,
                      std::function<QString(double)> readout = {}, int readoutWidth = 0);
    SliderRow* slider(const QString& label, const IntKey& key, double step,
                      std::function<QString(double)> readout = {}, int readoutWidth = 0);
    NoteRow* note(const QString& text, bool tertiary = false) { return add(new NoteRow(text, tertiary)); }

private:
    void addRow(SettingsRow* row);
    FormPage& page_;
    QString header_;
    QVBoxLayout* rowsLayout_;
    std::vector<SettingsRow*> rows_;
};

// A scrolling column of sections.
class FormPage : public SettingsPage {
    Q_OBJECT
public:
    explicit FormPage(Settings& settings, QWidget* parent = nullptr);
    Settings& settings() const { return settings_; }
    FormSection* section(const QString& header);
    const std::vector<FormSection*>& sections() const { return sections_; }
    // Every row of the page, in order.
    std::vector<SettingsRow*> rows() const;
    // The first row with this label, or none.
    SettingsRow* row(const QString& label, int nth = 0) const;
    void refresh() override;
    // As wide as the widest row needs: the column scrolls up and down only.
    QSize minimumSizeHint() const override;

protected:
    Settings& settings_;

private:
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    std::vector<FormSection*> sections_;
};

// The stored option's index among the enumeration's cases: the default's
// when absent or not text, -1 for a name no case has.
template <typename E> int storedOptionIndex(const Settings& settings, const OptionKey<E>& key) {
    const QVariant stored = settings.store().value(key.key());
    const auto cases = allCases<E>();
    E value = key.fallback;
    if (stored.typeId() == QMetaType::QString) {
        const auto known = optionFromRaw<E>(stored.toString());
        if (!known) return -1;
        value = *known;
    }
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == value) return int(i);
    return -1;
}

template <typename E> QStringList optionNames() {
    QStringList names;
    for (E value : allCases<E>()) names << rawValue(value);
    return names;
}

template <typename E> PickerRow* FormSection::picker(const QString& label, const OptionKey<E>& key) {
    Settings& s = page_.settings();
    return add(new PickerRow(
        label, [] { return optionNames<E>(); }, [&s, key] { return storedOptionIndex(s, key); },
        [&s, key](int index) {
            const auto cases = allCases<E>();
            if (index >= 0 && index < int(cases.size())) s.set(key, cases[size_t(index)]);
        }));
}

} // namespace tw
