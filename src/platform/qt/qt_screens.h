#pragma once

#include "platform/screens.h"

#include <QHash>

class QScreen;

namespace tw {

// Screens from QGuiApplication. A screen's number comes from its connector
// name, so it survives rebuilds and restarts and twin monitors differ.
class QtScreens final : public Screens {
    Q_OBJECT
public:
    explicit QtScreens(QObject* parent = nullptr);

    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    std::optional<QPointF> pointerLocation() const override;

    // The numbers of screens with these connector names, unique among them.
    static std::vector<quint32> numbersFor(const QStringList& connectors);

private:
    void watch(QScreen* screen);
    std::vector<ScreenInfo> describe(const QList<QScreen*>& list) const;
};

} // namespace tw
