/*
 * Lays out a settings page, draws it to an image, fails the test if that image is null, and saves
 * it when TW_RENDER_DIR is set.
 */
#include "settings_window/service_pages.h"

#include <QCoreApplication>
#include <QScrollArea>

namespace tw::test {

void ServicePages::render(QWidget& page, const QString& name, bool wholeColumn) {
    page.resize(640, 470);
    // Lets pending layout events run before the size hint is read.
    QCoreApplication::processEvents();
    QWidget* whole = &page;
    // The whole column, below the fold too.
    if (auto* scroll = wholeColumn ? page.findChild<QScrollArea*>() : nullptr) {
        whole = scroll->widget();
        whole->resize(640, whole->sizeHint().height());
    }
    const QImage picture = whole->grab().toImage();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) picture.save(dir + "/" + name + ".png");
}

} // namespace tw::test
