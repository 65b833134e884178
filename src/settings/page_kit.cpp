/*
 * Supplies the rows, sections and scrolling page that settings pages are put together from, and
 * the label, colour and symbol helpers they share. A page makes sections, a section takes rows,
 * and a row is given closures that read its value and, for a control, write it.
 * FormPage::refresh() carries settings to the screen: each row reads again, then its conditions
 * are applied. The way back is the user's input, since the controls either report user actions
 * alone or have their signals blocked during a refresh. Controls show stored values only after a
 * first refresh.
 */
#include "settings/page_kit.h"

#include "settings/reader_roles.h"
#include "settings/shown_value_slider.h"
#include "ui/symbols/symbols.h"
#include "ui/text_line.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Label leading, control trailing. The label takes the room the control
// leaves and wraps in it, so a larger font pushes no control out of the row;
// it is the control's buddy, which names it to assistive tools.
QHBoxLayout* labelledRow(QWidget* row, const QString& label, QWidget* control) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    if (!label.isEmpty()) {
        auto* text = textLabel(label, row);
        text->setObjectName(QStringLiteral("rowLabel"));
        text->setWordWrap(true);
        text->setBuddy(control);
        layout->addWidget(text, 1);
        // An accessible name would replace a value label's own text for assistive tools, so labels
        // get none. A control that already has a name keeps it.
        if (!qobject_cast<QLabel*>(control) && control->accessibleName().isEmpty()) control->setAccessibleName(label);
    } else {
        // Without a label the stretch takes its place, so the control still sits at the trailing
        // edge.
        layout->addStretch(1);
    }
    QSizePolicy policy = control->sizePolicy();
    // Minimum makes the size hint the lower limit, so a long label wraps rather than squeezing the
    // control. A control of fixed width keeps its policy.
    if (policy.horizontalPolicy() != QSizePolicy::Fixed) policy.setHorizontalPolicy(QSizePolicy::Minimum);
    control->setSizePolicy(policy);
    layout->addWidget(control);
    return layout;
}

// The pop-up draws its items as menu items, with a column for their marks
// that the closed box does not measure: widened to fit, so no choice shows
// cut.
class FittingComboBox final : public PickerBox {
public:
    using PickerBox::PickerBox;
    // The style keeps the arrow's room at one size whatever the font: at a
    // larger one the choice would run into it.
    QSize sizeHint() const override { return PickerBox::sizeHint() + QSize(extraRoom(), 0); }
    QSize minimumSizeHint() const override { return PickerBox::minimumSizeHint() + QSize(extraRoom(), 0); }
    void showPopup() override {
        // Measured at each opening, because texts, icons and the font can change after the box was
        // made; the media page, for one, adds icons to its items later.
        int widest = 0;
        for (int i = 0; i < count(); ++i) {
            QStyleOptionMenuItem item;
            item.initFrom(this);
            item.menuItemType = QStyleOptionMenuItem::Normal;
            item.text = itemText(i);
            item.icon = itemIcon(i);
            item.maxIconWidth = iconSize().width() + 4;
            const QSize text(fontMetrics().horizontalAdvance(item.text), fontMetrics().height());
            widest = std::max(widest, style()->sizeFromContents(QStyle::CT_MenuItem, &item, text, this).width());
        }
        // The frame takes room on both sides. The width has to be set before the base class opens
        // the pop-up, which is when it is used.
        view()->setMinimumWidth(widest + 2 * view()->frameWidth());
        PickerBox::showPopup();
    }

private:
    // Half of what the font's height exceeds 16 by: a height of 24 gives 4 pixels, and 16 or less
    // gives none.
    int extraRoom() const { return std::max(0, fontMetrics().height() - 16) / 2; }
};

} // namespace

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    setShownText(label, text);
    return label;
}

// Shows `text` literally, with emoji sequences in the emoji font. The original is kept in a
// property, because the label's own text may turn into markup; NoteRow::text() reads it from
// there.
void setShownText(QLabel* label, const QString& text) {
    label->setProperty("plainText", text);
    const QString emoji = ui::emojiFamily();
    // Without an emoji font there is nothing to switch to, so the list stays empty and the text is
    // shown plain.
    const auto spans = emoji.isEmpty() ? decltype(ui::emojiSpans(text))() : ui::emojiSpans(text);
    // The format is set again even here, since an earlier text may have left the label in rich
    // text.
    if (spans.empty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    // Qt picks a font for each character: the digit of a keycap and a heart
    // come from the text font, their frame and skin tone from another. Each
    // sequence is put in the emoji font instead, the rest escaped, so nothing
    // of the text is read as markup. The emoji selector has done its work
    // once that font is chosen, and the font lacks it: left in, it would come
    // from yet another font and split the sequence.
    const auto escaped = [](QStringView part) {
        // Escaped first: the other way round, the line break tags would be escaped as well.
        return part.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    // Markup folds runs of spaces into one; pre-wrap keeps them and still lets lines wrap.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype from = 0;
    // `from` is the end of the last span. With one span of start 1 and length 2 in a text of four
    // characters, character 0 is escaped, characters 1 and 2 go into the emoji font, and the tail
    // after the loop starts at 3. The spans have to come in ascending order without overlap.
    for (const auto& [start, length] : spans) {
        html += escaped(QStringView(text).mid(from, start - from));
        html += QStringLiteral("<span style=\"font-family:'%1'\">").arg(emoji.toHtmlEscaped()) +
                escaped(text.mid(start, length).remove(QChar(0xFE0F))) + QStringLiteral("</span>");
        from = start + length;
    }
    html += escaped(QStringView(text).mid(from)) + QStringLiteral("</span>");
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

QLabel* textLabel(const QString& text, const QColor& color, QWidget* parent) {
    QLabel* label = textLabel(text, parent);
    setTextColor(label, color);
    return label;
}

// The symbol's name is kept as a property, since it cannot be read back from the pixmap. `parent`
// also supplies the pixel ratio.
QLabel* symbolLabel(const QString& symbol, int side, const QColor& color, QWidget* parent) {
    QLabel* label = textLabel({}, parent);
    label->setProperty("symbol", symbol);
    label->setPixmap(symbolPixmap(symbol, side, color, parent));
    return label;
}

// Qt guesses whether a tool tip is markup. Wrapping the escaped text makes it markup for certain,
// so the text's own angle brackets show as typed; `pre` keeps its line breaks and adds none.
QString plainToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// WindowText is the role a label draws its text with; the rest of the widget's palette is kept.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Starts from the application's default font, so captions grow with it: 10 points give 8.5.
QFont captionFont() {
    QFont font;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// Derived from the widget's own text colour, so it suits light and dark palettes alike. The result
// is a value of that moment: a later palette change needs a new call.
QColor secondaryColor(const QWidget* widget, bool tertiary) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(tertiary ? 0.35 : 0.6);
    return color;
}

// Four fifths of the font's height, but no less than `atLeast`: with a minimum of 16, a height of
// 20 gives 16 and one of 30 gives 24. Without a widget the default font is measured.
int symbolSide(const QWidget* widget, int atLeast) {
    const int height = widget ? widget->fontMetrics().height() : QFontMetrics(QFont()).height();
    return std::max(atLeast, int(std::lround(height * 0.8)));
}

// Drawn in device pixels and then tagged with the ratio, so it stays sharp and keeps its layout
// size: a side of 16 at ratio 2 is an image of 32 pixels that takes up 16.
QPixmap symbolPixmap(const QString& symbol, int side, const QColor& color, const QWidget* on) {
    const qreal ratio = on ? on->devicePixelRatioF() : 1.0;
    QPixmap pixmap = QPixmap::fromImage(Symbols::image(symbol, QSize(side, side) * ratio, color));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

SettingsRow::SettingsRow(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {}

// Only stores the condition, which takes effect at the next applyConditions(). It returns the
// plain row type, so calls special to a kind of row have to come earlier in a chain.
SettingsRow* SettingsRow::disabledUnless(std::function<bool()> condition) {
    enabledWhen_ = std::move(condition);
    return this;
}

SettingsRow* SettingsRow::hiddenUnless(std::function<bool()> condition) {
    shownWhen_ = std::move(condition);
    return this;
}

// A missing condition counts as met. Both are evaluated anew on each call, so a row follows
// settings that other rows change.
void SettingsRow::applyConditions() {
    setHidden(shownWhen_ && !shownWhen_());
    setOperable(!enabledWhen_ || enabledWhen_());
}

ToggleRow::ToggleRow(QString label, std::function<bool()> read, std::function<void(bool)> write)
    : SettingsRow(std::move(label)), box_(new QCheckBox(this)), read_(std::move(read)) {
    labelledRow(this, label_, box_);
    // `clicked` comes from the user only, never from a refresh.
    connect(box_, &QCheckBox::clicked, this, [write = std::move(write)](bool on) { write(on); });
}

void ToggleRow::refresh() {
    // setChecked() emits `toggled` when the state changes; blocked, a refresh does not look like a
    // change to whoever listens to the box.
    const QSignalBlocker block(box_);
    box_->setChecked(read_());
}

PickerRow::PickerRow(QString label, std::function<QStringList()> options, std::function<int()> index,
                     std::function<void(int)> choose)
    : SettingsRow(std::move(label)), combo_(new FittingComboBox(this)), options_(std::move(options)),
      index_(std::move(index)) {
    labelledRow(this, label_, combo_);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Filled now so the first layout already fits the longest option.
    combo_->addItems(options_());
    // Filling an empty box selects its first item. Clearing that keeps the row from showing a
    // choice before refresh() has read one.
    combo_->setCurrentIndex(-1);
    // `activated` comes from the user's choice, not from setting the index in code, so a refresh
    // does not write the setting back.
    connect(combo_, &QComboBox::activated, this, [choose = std::move(choose)](int i) { choose(i); });
}

void PickerRow::refresh() {
    const QSignalBlocker block(combo_);
    const QStringList options = options_();
    QStringList shown;
    for (int i = 0; i < combo_->count(); ++i) shown << combo_->itemText(i);
    // Refilled only when the texts differ: clear() would also throw away icons and tool tips that
    // a page put on the items.
    if (shown != options) {
        combo_->clear();
        combo_->addItems(options);
    }
    const int index = index_();
    // An index outside the list shows no choice instead of a wrong one.
    combo_->setCurrentIndex(index >= 0 && index < options.size() ? index : -1);
}

SliderRow::SliderRow(QString label, SliderRange range, std::function<double()> read, std::function<void(double)> write,
                     std::function<QString(double)> readout, int readoutWidth)
    : SettingsRow(std::move(label)), range_(range),
      slider_(new ShownValueSlider({range.minimum, range.step, range.maximum}, readout, this)), read_(std::move(read)),
      format_(std::move(readout)) {
    slider_->setMinimumWidth(200);
    auto* layout = labelledRow(this, label_, slider_);
    if (format_) {
        readout_ = textLabel({}, this);
        // Monospaced digits at the size of the text beside them.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF());
        readout_->setFont(mono);
        // The box the page asks for, or wider where the font needs it.
        const QFontMetrics metrics(readout_->font());
        int widest = readoutWidth;
        // The two ends stand for the longest texts in between. The fixed width keeps the slider
        // from shifting as the number gains or loses digits, so a format that is longest mid-range
        // would need a larger `readoutWidth`.
        for (double end : {range.minimum, range.maximum})
            widest = std::max(widest, metrics.horizontalAdvance(format_(end)) + 2);
        readout_->setFixedWidth(widest);
        readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(readout_);
    }
    // Refreshes block the signal, so only the user's moves get here.
    connect(slider_, &QSlider::valueChanged, this, [this, write = std::move(write)](int tick) {
        // The slider counts whole steps; the setting gets the value that the step stands for.
        const double value = valueAt(tick);
        if (readout_) readout_->setText(format_(value));
        write(value);
    });
}

double SliderRow::valueAt(int tick) const { return slider_->valueAt(tick); }

void SliderRow::refresh() {
    // A stored value outside the range is shown at the nearer end, but the setting itself is not
    // rewritten.
    const double value = std::clamp(read_(), range_.minimum, range_.maximum);
    const QSignalBlocker block(slider_);
    // Rounded, because division can fall just short: 0.3 / 0.1 comes out slightly below 3 and
    // would be cut to step 2. With a minimum of 1 and a step of 0.5, the value 2.5 gives step 3.
    slider_->setValue(int(std::lround((value - range_.minimum) / range_.step)));
    if (readout_) readout_->setText(format_(value));
}

// With `controlOnly_` set only the slider is disabled and the label and readout keep their look;
// otherwise the whole row is handled by the base class.
void SliderRow::setOperable(bool operable) {
    if (!controlOnly_) return SettingsRow::setOperable(operable);
    slider_->setEnabled(operable);
}

QString SliderRow::readoutText() const { return readout_ ? readout_->text() : QString(); }
// Computed from the slider's position, so it is a value on a step, while refresh() puts the
// clamped but unrounded value in the readout.
double SliderRow::shownValue() const { return valueAt(slider_->value()); }

NoteRow::NoteRow(QString text, bool tertiary) : SettingsRow() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    caption_ = textLabel(text, secondaryColor(this, tertiary), this);
    caption_->setWordWrap(true);
    caption_->setFont(captionFont());
    layout->addWidget(caption_);
}

// The caption starts empty and gets its text at the first refresh.
NoteRow::NoteRow(std::function<QString()> text, bool tertiary) : NoteRow(QString(), tertiary) {
    read_ = std::move(text);
}

void NoteRow::refresh() {
    // A note with fixed text has no closure and keeps what the constructor gave it.
    if (read_) setShownText(caption_, read_());
}

// The label's own text may be markup after setShownText(), so the kept original is returned.
QString NoteRow::text() const { return caption_->property("plainText").toString(); }

LabelRow::LabelRow(std::function<State()> state)
    : SettingsRow(), icon_(textLabel({}, this)), caption_(textLabel({}, this)), state_(std::move(state)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    caption_->setFont(captionFont());
    caption_->setWordWrap(true);
    layout->addWidget(icon_);
    layout->addWidget(caption_, 1);
}

// Symbol, text and colour come from one call, so they belong to the same state. The icon is as
// tall as a line of the caption.
void LabelRow::refresh() {
    const State state = state_();
    const int side = QFontMetrics(caption_->font()).height();
    icon_->setPixmap(symbolPixmap(state.symbol, side, state.color, this));
    // A long caption that wraps would squeeze it otherwise.
    icon_->setFixedSize(side, side);
    caption_->setText(state.text);
    setTextColor(caption_, state.color);
}

QString LabelRow::text() const { return caption_->text(); }
QColor LabelRow::good() { return QColor(0x2e, 0xa0, 0x43); }
QColor LabelRow::warning() { return QColor(0xe6, 0x7e, 0x22); }
QColor LabelRow::neutral() { return QColor(128, 128, 128); }

// The first text also becomes the row's label, by which FormPage::row() finds it; a text supplied
// later through textFrom() does not change that.
ButtonRow::ButtonRow(QString text, std::function<void()> action, bool small)
    : SettingsRow(text), button_(new QPushButton(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    if (small) button_->setFont(captionFont());
    layout->addWidget(button_);
    layout->addStretch(1);
    connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

ButtonRow* ButtonRow::destructive() {
    // Not for the disabled group: a button that cannot be pressed looks it.
    QPalette palette = button_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, QColor(0xd7, 0x37, 0x2f));
    button_->setPalette(palette);
    return this;
}

ButtonRow* ButtonRow::textFrom(std::function<QString()> text) {
    text_ = std::move(text);
    // Applied at once, so the button is laid out with its real text before the page's first
    // refresh.
    refresh();
    return this;
}

void ButtonRow::refresh() {
    if (text_) button_->setText(text_());
}

ValueRow::ValueRow(QString label, std::function<QString()> value)
    : SettingsRow(std::move(label)), value_(textLabel({}, this)), read_(std::move(value)) {
    value_->setObjectName(QStringLiteral("value"));
    labelledRow(this, label_, value_);
}

void ValueRow::refresh() { setShownText(value_, read_()); }

ListRow::ListRow(Fill fill) : SettingsRow(), fill_(std::move(fill)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 2, 12, 2);
    layout_->setSpacing(0);
}

// Empties a layout whose widgets may be in use: a click on a remove button can lead to the refresh
// that drops that same button. Deletion is therefore left to the event loop. Until then the widget
// is hidden and loses its name, so searches by object name do not find it.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own the widget and has to be deleted
        // separately.
        delete item;
    }
}

// The closure adds the items again through addItem() or addWidget(); pointers to earlier items
// must not be kept across a refresh.
void ListRow::refresh() {
    clearLayout(layout_);
    fill_(*this);
}

// The object name set here is what items() recognises, so it replaces any the caller gave. `text`
// is not displayed by this method: it is what itemTexts() returns.
void ListRow::addWidget(QWidget* item, const QString& text) {
    item->setParent(this);
    item->setObjectName(QStringLiteral("item"));
    item->setProperty("text", text);
    layout_->addWidget(item);
    // An item that joins a row already on screen would otherwise stay hidden.
    item->show();
}

// An empty `remove` gives an item without a button. The returned widget belongs to the row and
// lasts until the next refresh.
QWidget* ListRow::addItem(const QPixmap& icon, const QString& text, std::function<void()> remove) {
    auto* item = new QWidget(this);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* picture = textLabel({}, item);
    picture->setObjectName(QStringLiteral("icon"));
    picture->setPixmap(icon);
    // Measured in layout units, not pixels: a 32-pixel icon at ratio 2 counts as 16 and gets a
    // width of 18. An empty icon keeps the same 18, so the texts stay aligned.
    picture->setFixedWidth(std::max(18, int(icon.deviceIndependentSize().width()) + 2));
    row->addWidget(picture);
    auto* caption = textLabel(text, item);
    caption->setObjectName(QStringLiteral("text"));
    row->addWidget(caption, 1);
    if (remove) {
        auto* button = new QToolButton(item);
        button->setObjectName(QStringLiteral("remove"));
        button->setAutoRaise(true);
        // The button has only an icon, so its spoken name includes the item's text to tell one
        // remove button from the next.
        button->setAccessibleName(QStringLiteral("Remove ") + text);
        const int side = symbolSide(this, 16);
        button->setIcon(QIcon(symbolPixmap(QStringLiteral("minus.circle.fill"), side, secondaryColor(this), this)));
        button->setIconSize(QSize(side, side));
        connect(button, &QToolButton::clicked, item, [remove = std::move(remove)] { remove(); });
        row->addWidget(button);
    }
    addWidget(item, text);
    return item;
}

QStringList ListRow::itemTexts() const {
    QStringList texts;
    for (QWidget* item : items()) texts << item->property("text").toString();
    return texts;
}

std::vector<QWidget*> ListRow::items() const {
    std::vector<QWidget*> out;
    // Goes through the layout rather than the children, since dropped items remain children for a
    // while; this also gives them in display order.
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* w = layout_->itemAt(i)->widget(); w && w->objectName() == QLatin1String("item")) out.push_back(w);
    return out;
}

// Without a label the content takes the full width of the row; with one it is laid out as a
// trailing control. Either way the layout makes it a child of the row.
CustomRow::CustomRow(QString label, QWidget* content, std::function<void()> refresh)
    : SettingsRow(std::move(label)), content_(content), refresh_(std::move(refresh)) {
    if (label_.isEmpty()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->addWidget(content);
    } else {
        labelledRow(this, label_, content);
    }
}

void CustomRow::refresh() {
    if (refresh_) refresh_();
}

FormSection::FormSection(FormPage& page, QString header) : page_(page), header_(std::move(header)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = textLabel(header_, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(title);
    auto* group = new SectionCard(header_, this);
    group->setObjectName(QStringLiteral("group"));
    QString sheet = QStringLiteral("#group { background: palette(base); border: 1px solid palette(mid);"
                                   " border-radius: 8px; }");
    // The style draws check boxes at one size whatever the font: at a larger
    // one they grow with the text beside them.
    const int mark = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    // symbolSide() returns at least `mark`, so a larger result means the font has outgrown the
    // style's box: a font height of 30 against a mark of 16 gives 24. Otherwise the style's own
    // drawing is left alone.
    if (const int side = symbolSide(this, mark); side > mark)
        sheet += QStringLiteral(" QCheckBox::indicator { width: %1px; height: %1px; }").arg(side);
    group->setStyleSheet(sheet);
    rowsLayout_ = new QVBoxLayout(group);
    rowsLayout_->setContentsMargins(0, 4, 0, 4);
    rowsLayout_->setSpacing(0);
    layout->addWidget(group);
}

// Kept in two places: the list is what the page's refresh walks, the layout is what shows and owns
// the row. A row put into the layout alone would not be refreshed.
void FormSection::addRow(SettingsRow* row) {
    rows_.push_back(row);
    rowsLayout_->addWidget(row);
}

ToggleRow* FormSection::toggle(const QString& label, const BoolKey& key) {
    // The closures hold the settings by reference and the key by copy, so the settings have to
    // outlive the row while the key passed in need not.
    Settings& s = page_.settings();
    return add(new ToggleRow(label, [&s, key] { return s.get(key); }, [&s, key](bool on) { s.set(key, on); }));
}

SliderRow* FormSection::slider(const QString& label, const DoubleKey& key, double step,
                               std::function<QString(double)> readout, int readoutWidth) {
    Settings& s = page_.settings();
    return add(new SliderRow(
        label, {key.lowest, key.highest, step}, [&s, key] { return s.get(key); }, [&s, key](double v) { s.set(key, v); },
        std::move(readout), readoutWidth));
}

// The slider works in doubles, so the value is converted on the way in and rounded on the way out:
// 6.9999 is stored as 7, where a plain cast would give 6.
SliderRow* FormSection::slider(const QString& label, const IntKey& key, double step,
                               std::function<QString(double)> readout, int readoutWidth) {
    Settings& s = page_.settings();
    return add(new SliderRow(
        label, {double(key.lowest), double(key.highest), step}, [&s, key] { return double(s.get(key)); },
        [&s, key](double v) { s.set(key, qint64(std::lround(v))); }, std::move(readout), readoutWidth));
}

FormPage::FormPage(Settings& settings, QWidget* parent) : SettingsPage(parent), settings_(settings) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, content wider than the view would be cut, so minimumSizeHint()
    // reports the width the content needs.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 12, 16, 16);
    column_->setSpacing(14);
    // The stretch stays last and takes the spare height, which keeps the sections packed at the
    // top.
    column_->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

FormSection* FormPage::section(const QString& header) {
    auto* section = new FormSection(*this, header);
    // Inserted just before the closing stretch: the first section finds a count of 1 and goes to
    // position 0, the second a count of 2 and goes to position 1.
    column_->insertWidget(column_->count() - 1, section);
    sections_.push_back(section);
    return section;
}

std::vector<SettingsRow*> FormPage::rows() const {
    std::vector<SettingsRow*> all;
    for (auto* section : sections_) all.insert(all.end(), section->rows().begin(), section->rows().end());
    return all;
}

// `nth` counts from zero among rows with the same label. It is lowered only on a match, since the
// label is tested first: with 1, the first match lowers it to 0 and the second is returned. Too
// few matches give null.
SettingsRow* FormPage::row(const QString& label, int nth) const {
    for (auto* row : rows())
        if (row->label() == label && nth-- == 0) return row;
    return nullptr;
}

void FormPage::refresh() {
    // Rows refresh even while hidden, so their closures have to cope with states in which their
    // condition is false. Conditions come second, so a row is up to date by the time it appears.
    for (auto* row : rows()) {
        row->refresh();
        row->applyConditions();
    }
    // Rows shown or filled anew may need more width: the window hears of it.
    updateGeometry();
}

QSize FormPage::minimumSizeHint() const {
    // The vertical bar's width is counted whether or not it shows, so its appearance does not take
    // room the content needs. The height can stay small, since the page scrolls that way.
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    return {scroll_->widget()->minimumSizeHint().width() + bar, scroll_->minimumSizeHint().height()};
}

} // namespace tw
