#pragma once

#include "ui/node.h"

#include <QFont>
#include <QString>

#include <vector>

namespace tw::ui {

// The system font at pixel size = points.
QFont fontFor(const TextStyle& style);

// Measures and breaks text for layout. Tests use a fixed-width measurer where
// exact widths matter.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const QString& text, const TextStyle& style) const = 0;
    virtual double lineHeight(const TextStyle& style) const = 0;
    // The longest prefix that fits `width` with a trailing ellipsis ("" when
    // not even the ellipsis fits).
    virtual QString elided(const QString& text, const TextStyle& style, double width) const;
    // Greedy word wrap; a word longer than the width is elided.
    virtual std::vector<QString> wrapped(const QString& text, const TextStyle& style, double width) const;
};

class QtTextMeasurer final : public TextMeasurer {
public:
    double width(const QString& text, const TextStyle& style) const override;
    double lineHeight(const TextStyle& style) const override;
    // Width of one digit cell for monospaced digits: the widest digit.
    static double digitCell(const QFont& font);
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
