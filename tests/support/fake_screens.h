#pragma once

#include "platform/screens.h"

namespace tw::test {

// Screens set by the test; `main` indexes `list` (-1: no main screen).
class FakeScreens final : public Screens {
public:
    std::vector<ScreenInfo> list;
    int main = 0;
    std::optional<QPointF> pointer = QPointF();

    std::vector<ScreenInfo> screens() const override { return list; }
    std::optional<ScreenInfo> mainScreen() const override;
    std::optional<QPointF> pointerLocation() const override { return pointer; }

    // Replaces the screens and signals the change.
    void setScreens(std::vector<ScreenInfo> screens, int mainIndex = 0);

    // A plain Linux screen: no camera housing, `strut` points of top panel.
    static ScreenInfo plain(const QString& name, quint32 number, QRectF frame, double strut = 0);
};

} // namespace tw::test
