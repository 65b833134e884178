#pragma once

#include "ui/node.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace tw::ui {

// The system font at pixel size = points.
QFont fontFor(const TextStyle& style);

// A style's font with what drawing and measuring read of it, made once per
// style (and again when the desktop's font changes).
struct TextFace {
    QFont font;
    QFontMetricsF metrics;
    double digitCell;  // the widest digit: the cell of monospaced digits
    double lineHeight; // whole points
    int index;         // tells faces apart within one generation
};
const TextFace& textFace(const TextStyle& style);
// Counts the times the faces were made anew: what was kept by face index
// belongs to the generation it was made in.
int textFaceGeneration();

// Measures and breaks text for layout. Tests use a fixed-width measurer where
// exact widths matter.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const QString& text, const TextStyle& style) const = 0;
    virtual double lineHeight(const TextStyle& style) const = 0;
    // How many code units of `text` (a whole number of graphemes) fit in
    // `width`: the longest such head of it.
    virtual qsizetype fittingLength(const QString& text, const TextStyle& style, double width) const;
    // The longest head that fits `width` with a trailing ellipsis ("" when
    // not even the ellipsis fits).
    virtual QString elided(const QString& text, const TextStyle& style, double width) const;
    // The head and tail that fit `width` around an ellipsis in the middle.
    virtual QString elidedInMiddle(const QString& text, const TextStyle& style, double width) const;
    // Greedy word wrap; a word wider than a line of its own is broken on
    // grapheme boundaries. With a line limit, the last line kept ends in an
    // ellipsis when text was left over.
    virtual std::vector<QString> wrapped(const QString& text, const TextStyle& style, double width) const;
};

// Measures with the fonts the painter draws with. What it measured it keeps,
// by text, font and width: a layout asks the same questions on every pass.
class QtTextMeasurer final : public TextMeasurer {
public:
    QtTextMeasurer();
    ~QtTextMeasurer() override;
    // One measurer for every view host, so that they share what is known.
    static std::shared_ptr<QtTextMeasurer> shared();

    double width(const QString& text, const TextStyle& style) const override;
    double lineHeight(const TextStyle& style) const override;
    qsizetype fittingLength(const QString& text, const TextStyle& style, double width) const override;
    QString elided(const QString& text, const TextStyle& style, double width) const override;
    QString elidedInMiddle(const QString& text, const TextStyle& style, double width) const override;
    std::vector<QString> wrapped(const QString& text, const TextStyle& style, double width) const override;
    // Width of one digit cell for monospaced digits: the widest digit.
    static double digitCell(const QFont& font);

private:
    struct Caches;
    std::unique_ptr<Caches> caches_;
};

// Every character is `factor` × size wide; lines are 1.2 × size high.
class FixedTextMeasurer final : public TextMeasurer {
public:
    explicit FixedTextMeasurer(double factor = 0.5) : factor_(factor) {}
    double width(const QString& text, const TextStyle& style) const override {
        return text.size() * factor_ * style.size;
    }
    double lineHeight(const TextStyle& style) const override { return 1.2 * style.size; }

private:
    double factor_;
};

} // namespace tw::ui
