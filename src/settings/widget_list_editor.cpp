/*
 * Shows an ordered list of widgets as rows with move and remove buttons, under a header whose menu
 * adds the kinds not yet listed. The editor keeps no copy of the list: refresh reads it to build
 * the menu and the rows, and each press goes through edit, which reads it again, changes it and
 * writes it back. Neither the constructor nor edit calls refresh, so the owner must do so to fill
 * the editor and after the list changes.
 */
#include "settings/widget_list_editor.h"

#include "settings/page_kit.h"
#include "ui/symbols/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

namespace {

QIcon symbolIcon(const QString& name, const QColor& color) {
    return QIcon(QPixmap::fromImage(Symbols::image(name, QSize(32, 32), color)));
}

// The style marks a menu button's menu with a small arrow in its bottom
// corner, of one size at any font, which drops below the text beside it:
// drawn here beside the label, centred on it and as large as the text needs.
class MenuButton final : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Widens the button by just what paintEvent takes up at the right edge: the arrow and the gap
    // after it.
    QSize sizeHint() const override { return QToolButton::sizeHint() + QSize(arrowSide() + gap, 0); }
    // The same as the preferred size, so that a narrow layout cannot push the label under the
    // arrow.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton button;
        initStyleOption(&button);
        // Cleared in the drawing option alone, so the style leaves out its own arrow while the
        // button keeps its menu.
        button.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, button);
        QStyleOption arrow;
        arrow.initFrom(this);
        const int side = arrowSide();
        arrow.rect = QRect(width() - side - gap, (height() - side) / 2, side, side);
        painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    }

private:
    static constexpr int gap = 3;
    // A third of the font's height, but at least 7: a height of 30 gives 10, one of 18 gives 7
    // rather than 6.
    int arrowSide() const { return std::max(7, fontMetrics().height() / 3); }
};

} // namespace

WidgetListEditor::WidgetListEditor(QString title, std::function<List()> read, std::function<void(const List&)> write,
                                   QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)), add_(new MenuButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(title, this));
    header->addStretch(1);
    add_->setText(QStringLiteral("Add"));
    // Two lists on the page each have an "Add".
    add_->setAccessibleName(QStringLiteral("Add a widget ") + title.toLower());
    add_->setIcon(symbolIcon(QStringLiteral("plus"), palette().color(QPalette::WindowText)));
    add_->setIconSize(QSize(symbolSide(this, 16), symbolSide(this, 16)));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setAutoRaise(true);
    // A plain click opens the menu; the button has no action of its own.
    add_->setPopupMode(QToolButton::InstantPopup);
    header->addWidget(add_);
    column->addLayout(header);
    list_ = new QVBoxLayout;
    list_->setSpacing(6);
    column->addLayout(list_);
}

// Each kind is offered once at most, so adding from the menu brings in no duplicates. With every
// kind in use the result is empty, and refresh disables the button.
WidgetListEditor::List WidgetListEditor::available(const List& widgets) {
    List free;
    for (NotchWidget kind : allCases<NotchWidget>())
        if (std::none_of(widgets.begin(), widgets.end(),
                         [&](NotchWidget w) { return rawValue(w) == rawValue(kind); }))
            free.push_back(kind);
    return free;
}

// Works on the list as stored now, not as last drawn. The write happens even where the change
// found nothing to do.
void WidgetListEditor::edit(const std::function<void(List&)>& change) {
    List widgets = read_();
    change(widgets);
    write_(widgets);
}

void WidgetListEditor::refresh() {
    const List widgets = read_();
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    // A fresh menu each time: the old one may be delivering the choice.
    if (QMenu* old = add_->menu()) old->deleteLater();
    auto* menu = new QMenu(add_);
    add_->setMenu(menu);
    const List free = available(widgets);
    for (NotchWidget kind : free)
        menu->addAction(symbolIcon(symbol(kind), palette().color(QPalette::WindowText)), rawValue(kind), this,
                        [this, kind] { edit([kind](List& list) { list.push_back(kind); }); });
    add_->setEnabled(!free.empty());

    // Later: the pressed button may be among them.
    auto drop = [](QWidget* w) {
        // Stretches have no widget, and neither do the items that are row layouts.
        if (!w) return;
        // Deletion waits for the event loop; until then the old widget would be painted among the
        // new ones.
        w->hide();
        w->deleteLater();
    };
    // The widgets belong to the editor, not to the layouts, so deleting a row's layout would leave
    // them behind. Each row is emptied first, then deleted; takeAt hands over the items, which
    // makes deleting them this loop's task.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                drop(inner->widget());
                delete inner;
            }
        }
        drop(item->widget());
        delete item;
    }
    if (widgets.empty()) {
        auto* empty = textLabel(QStringLiteral("Nothing on this side"), secondary, this);
        empty->setFont(captionFont());
        list_->addWidget(empty);
        empty->show();
        return;
    }
    const int count = int(widgets.size());
    for (int i = 0; i < count; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // Symbols and buttons as large as the names beside them.
        const int side = symbolSide(this, 16);
        auto* icon = symbolLabel(symbol(widgets[size_t(i)]), side - 2, secondary, this);
        // One width for all symbols, so that the names start at the same place in each row.
        icon->setFixedWidth(side);
        row->addWidget(icon);
        auto* name = textLabel(rawValue(widgets[size_t(i)]), this);
        name->setObjectName(QStringLiteral("widgetName"));
        row->addWidget(name);
        row->addStretch(1);
        const QString shownName = rawValue(widgets[size_t(i)]);
        // Builds one button and adds it to the row. It borrows the loop's locals, which is fine as
        // it runs only within this pass; the connection outlives the pass and so copies the
        // change.
        auto button = [&](const char* symbolName, const char* id, const QString& action, bool enabled,
                          std::function<void(List&)> change) {
            auto* b = new QToolButton(this);
            b->setObjectName(QString::fromUtf8(id));
            b->setAccessibleName(action.arg(shownName));
            b->setToolTip(plainToolTip(action.arg(shownName)));
            b->setAutoRaise(true);
            b->setIcon(symbolIcon(QString::fromUtf8(symbolName), secondary));
            b->setIconSize(QSize(side, side));
            b->setEnabled(enabled);
            // Rows are positions: each press acts on the list as it is then.
            connect(b, &QToolButton::clicked, this, [this, change] { edit(change); });
            row->addWidget(b);
        };
        // The index is checked again at the press, as the list may have become shorter since the
        // row was drawn. In A, B, C, pressing up on row 1 gives B, A, C; row 0 has the button
        // disabled.
        button("chevron.up", "up", QStringLiteral("Move %1 up"), i > 0, [i](List& l) {
            if (i > 0 && i < int(l.size())) std::swap(l[size_t(i)], l[size_t(i - 1)]);
        });
        // With three rows, i < 2 leaves the last one's button disabled.
        button("chevron.down", "down", QStringLiteral("Move %1 down"), i < count - 1, [i](List& l) {
            if (i + 1 < int(l.size())) std::swap(l[size_t(i)], l[size_t(i + 1)]);
        });
        button("minus.circle.fill", "remove", QStringLiteral("Remove %1"), true, [i](List& l) {
            if (i < int(l.size())) l.erase(l.begin() + i);
        });
        list_->addLayout(row);
        // Made under a parent that may already be visible, the widgets need showing; the stretch
        // among the items has none.
        for (int j = 0; j < row->count(); ++j)
            if (QWidget* w = row->itemAt(j)->widget()) w->show();
    }
}

} // namespace tw
