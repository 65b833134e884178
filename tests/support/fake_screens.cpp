/*
 * Hands out the screens a test has set and announces each replacement.
 */
#include "support/fake_screens.h"

namespace tw::test {

std::optional<ScreenInfo> FakeScreens::mainScreen() const {
    if (main < 0 || main >= int(list.size())) return std::nullopt;
    return list[size_t(main)];
}

void FakeScreens::setScreens(std::vector<ScreenInfo> screens, int mainIndex) {
    // Both members change before the signal, so a slot sees the new list with its own index.
    list = std::move(screens);
    main = mainIndex;
    emit changed();
}

ScreenInfo FakeScreens::plain(const QString& name, quint32 number, QRectF frame, double strut) {
    ScreenInfo screen;
    screen.name = name;
    screen.number = number;
    screen.frame = frame;
    // With a strut of 30, a 1080 high frame at y 0 leaves y 30 and height 1050.
    screen.visibleFrame = frame.adjusted(0, strut, 0, 0);
    return screen;
}

} // namespace tw::test
