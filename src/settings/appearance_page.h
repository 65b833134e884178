#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

#include <QAbstractButton>

namespace tw {

// A round colour button; selected swatches carry a ring and read as
// checked to screen readers.
class Swatch final : public QAbstractButton {
    Q_OBJECT
public:
    Swatch(QColor color, QString label, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    // A click only asks for the colour: the page marks the chosen swatch.
    void nextCheckState() override {}

private:
    QColor color_;
    bool selected_ = false;
};

// Red, green and blue each closer than `tolerance` in sRGB; opacity ignored.
bool colorsMatch(const QColor& a, const QColor& b, double tolerance = 0.02);

// The look of the notch: size, idle widgets, style, colours, mirror, agenda.
class AppearancePage final : public FormPage {
    Q_OBJECT
public:
    explicit AppearancePage(SettingsServices& services);

private:
    SettingsServices& services_;
};

} // namespace tw
