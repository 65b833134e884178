/*
 * Fills a titled column of check rows from one section of a report, and can be filled again with
 * new data. setSection() fits the number of rows to the data, makeRow() builds an empty row once,
 * and setRow() writes a check into it. Rows are matched by position and not by label, so a check
 * may move to other widgets between reports. The widgets belong to their Qt parents; rows_ only
 * points at them, and an entry has to go together with its widget.
 */
#include "settings/diagnostics_section.h"

#include "settings/page_kit.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

namespace {

using Kind = DiagnosticsReport::VerdictKind;

struct VerdictLook {
    const char* symbol;
    QColor color;
};

// The widget is needed for the unknown look alone, whose colour is taken from it.
VerdictLook lookOf(Kind kind, const QWidget* on) {
    switch (kind) {
    case Kind::good: return {"checkmark.circle.fill", LabelRow::good()};
    case Kind::missing: return {"exclamationmark.triangle.fill", LabelRow::warning()};
    // Leaves the switch for the return below, so a value outside the listed kinds gets the
    // question mark too.
    case Kind::unknown: break;
    }
    return {"questionmark.circle", secondaryColor(on)};
}

// As large as the row's text, whatever the font.
int symbolSide(const QWidget* row) { return std::max(13, QFontInfo(row->font()).pixelSize()); }

} // namespace

DiagnosticsSection::DiagnosticsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("section"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(7);
    title_ = textLabel({}, this);
    title_->setObjectName(QStringLiteral("title"));
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    layout_->addWidget(title_);
}

void DiagnosticsSection::setSection(const DiagnosticsReport::Section& section) {
    setProperty("title", section.title);
    setShownText(title_, section.title);
    while (rows_.size() > section.rows.size()) {
        // The labels inside, a remedy included, are children of the row and go with it, so every
        // pointer in this entry is stale until it is popped.
        delete rows_.back().row;
        rows_.pop_back();
    }
    for (size_t i = 0; i < section.rows.size(); ++i) {
        if (i == rows_.size()) rows_.push_back(makeRow());
        setRow(rows_[i], section.rows[i]);
        // A new row shows once it holds its texts, for its layout to start from them.
        rows_[i].row->show();
    }
}

DiagnosticsSection::RowWidgets DiagnosticsSection::makeRow() {
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("row"));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const int side = symbolSide(widget);
    auto* symbol = textLabel({}, widget);
    symbol->setObjectName(QStringLiteral("verdict"));
    // Each row has a layout of its own; the fixed widths here and on the label below are what line
    // the columns up from row to row.
    symbol->setFixedWidth(side + 1);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* label = textLabel({}, widget);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedWidth(150);
    label->setWordWrap(true);
    layout->addWidget(label, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* verdict = textLabel({}, widget);
    verdict->setObjectName(QStringLiteral("text"));
    verdict->setWordWrap(true);
    verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(verdict);
    layout->addLayout(texts, 1);
    layout_->addWidget(widget);
    // The remedy stays null and the kind empty, which setRow() takes as a row not filled yet.
    return {widget, symbol, label, verdict, texts};
}

void DiagnosticsSection::setRow(RowWidgets& widgets, const DiagnosticsReport::Row& row) {
    widgets.row->setProperty("label", row.label);
    // An empty kind equals no verdict, so a new row gets its symbol on the first pass. After that
    // the pixmap is drawn again only when the kind changes, say from missing to good.
    if (widgets.kind != row.verdict.kind) {
        widgets.kind = row.verdict.kind;
        const VerdictLook look = lookOf(row.verdict.kind, this);
        const QString symbol = QString::fromUtf8(look.symbol);
        widgets.symbol->setProperty("symbol", symbol);
        widgets.symbol->setPixmap(symbolPixmap(symbol, symbolSide(widgets.row), look.color, this));
    }
    setShownText(widgets.label, row.label);
    setShownText(widgets.text, row.verdict.text);
    if (!row.remedy) {
        // The stored pointer is cleared as the label is deleted, so a later remedy makes a new
        // one. For a row without a remedy this deletes null, which does nothing.
        delete std::exchange(widgets.remedy, nullptr);
        return;
    }
    if (!widgets.remedy) {
        widgets.remedy = textLabel({}, secondaryColor(this, true), widgets.row);
        widgets.remedy->setObjectName(QStringLiteral("remedy"));
        widgets.remedy->setFont(captionFont());
        widgets.remedy->setWordWrap(true);
        widgets.texts->addWidget(widgets.remedy);
        // The row may be on screen already, and a child added then stays hidden until shown.
        widgets.remedy->show();
    }
    setShownText(widgets.remedy, *row.remedy);
}

} // namespace tw
