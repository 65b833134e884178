/*
 * Gives a slider that moves in whole ticks a second scale of real numbers, and reports that second
 * scale to assistive tools. QSlider holds just the tick; valueAt turns it into the shown number
 * and the formatter turns that into text. The constructor registers the factory through which Qt
 * obtains the accessible object, which reads from the slider and turns a number set by a reader
 * back into a tick.
 */
#include "settings/shown_value_slider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {

class ShownValueAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ShownValueAccessible(ShownValueSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // With two bases the value interface has its own address inside the object, so the cast must
    // come before the pointer becomes void*.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return slider()->shownText();
        // Qt's AT-SPI bridge hands readers the number alone, which they speak
        // in Latin digits without its unit: the value as the row shows it
        // goes as the description too, as the notch's sliders give theirs.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return slider()->shownText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->shownValue(); }
    void setCurrentValue(const QVariant& value) override {
        const double step = slider()->shownStep();
        // Rounds to the nearest tick: with minimum 0.1 and step 0.05, 0.32 gives 4.4, so tick 4,
        // shown as 0.3. setValue keeps the tick within the range.
        slider()->setValue(int(std::lround((value.toDouble() - slider()->shownMinimum()) / step)));
    }
    QVariant maximumValue() const override { return slider()->shownMaximum(); }
    QVariant minimumValue() const override { return slider()->shownMinimum(); }
    QVariant minimumStepSize() const override { return slider()->shownStep(); }

private:
    ShownValueSlider* slider() const { return static_cast<ShownValueSlider*>(widget()); }
};

QAccessibleInterface* shownValueFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tw::ShownValueSlider") && object && object->isWidgetType())
        return new ShownValueAccessible(static_cast<ShownValueSlider*>(object));
    return nullptr;
}

} // namespace

ShownValueSlider::ShownValueSlider(Scale scale, std::function<QString(double)> format, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), scale_(scale), format_(std::move(format)) {
    // Factories are global to Qt, so the first slider installs it for all.
    static const bool installed = [] {
        QAccessible::installFactory(shownValueFactory);
        return true;
    }();
    (void)installed;
    setRange(0, int(std::lround((scale.maximum - scale.minimum) / scale.step)));
}

double ShownValueSlider::valueAt(int tick) const {
    // The last tick may overshoot: from 0 to 1 by 0.6, 1.67 rounds to 2 ticks, and 1.2 is capped
    // at 1.
    return std::min(scale_.maximum, scale_.minimum + tick * scale_.step);
}

QString ShownValueSlider::shownText() const {
    return format_ ? format_(shownValue()) : QLocale().toString(shownValue());
}

} // namespace tw
