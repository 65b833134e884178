#pragma once

#include <QSlider>
#include <functional>

namespace tw {

// A slider whose steps stand for other numbers (0.05 s, 24 characters):
// assistive tools are told the number shown, not the step count.
class ShownValueSlider final : public QSlider {
    Q_OBJECT
public:
    struct Scale {
        double minimum;
        double step;
        double maximum;
    };
    ShownValueSlider(Scale scale, std::function<QString(double)> format, QWidget* parent = nullptr);

    double valueAt(int tick) const;
    double shownValue() const { return valueAt(value()); }
    double shownMinimum() const { return scale_.minimum; }
    double shownMaximum() const { return scale_.maximum; }
    double shownStep() const { return scale_.step; }
    // The value as the row shows it; the plain number without a readout.
    QString shownText() const;

private:
    Scale scale_;
    std::function<QString(double)> format_;
};

} // namespace tw
