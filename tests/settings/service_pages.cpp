/*
 * Checks that a settings page is drawn as a person needs to see it, and gives the tests a sample
 * report and a way to picture a page. The expect functions walk a page's child widgets and record
 * what is wrong as test failures, with `where` in the message to tell which page it was. Two of
 * them read visibility and laid-out sizes, so the page has to be sized and laid out before they
 * run. The scrolling in expectControlsWhole and the resizing in render change the page they are
 * given, and neither puts it back.
 */
#include "service_pages.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace tw::test {

DiagnosticsReport::Content sampleReport(const QStringList& log) {
    using D = DiagnosticsReport;
    return {{D::section("App", {D::row("Version", D::VerdictKind::good, "1.0 (1) on x86_64"),
                                D::row("Calendars", D::VerdictKind::good, "Access granted",
                                       QString("Choose which calendars show on the Calendar tab."))}),
             D::section("Permissions",
                        {D::row("Accessibility", D::VerdictKind::unknown,
                                "Linux has no accessibility permission to check; the media keys are grabbed "
                                "through the X server instead, which needs nothing granted."),
                         D::row("Media keys", D::VerdictKind::missing, "The X server refused the media-key grab",
                                QString("Another program holds the keys."))})},
            log};
}

// A label left at Qt's default format does not count as plain, so it takes the longer check: its
// markup is laid out and must read the same as its plainText property. With no such property the
// expected text is empty, and a label with words in it fails.
void expectPlainLabels(const QWidget& page, const QString& where) {
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::PlainText) continue;
        // Emoji set in their own font: the markup is the label's, and it
        // draws the text given, less the emoji selectors that font lacks.
        QTextDocument drawn;
        drawn.setHtml(label->text());
        EXPECT_EQ(drawn.toPlainText(), label->property("plainText").toString().remove(QChar(0xFE0F)))
            << where.toStdString() << ": " << label->text().toStdString();
    }
}

void expectControlsWhole(QWidget& window, QWidget& page, const QString& where) {
    auto* scroll = page.findChild<QScrollArea*>();
    for (QWidget* control : page.findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                               qobject_cast<QAbstractSlider*>(control) || qobject_cast<QLineEdit*>(control);
        // Scroll bars are sliders to Qt, so without the last test they would be measured as
        // controls. isVisibleTo asks about the page rather than the screen, so the answer holds
        // even while the window itself is hidden.
        if (!isControl || !control->isVisibleTo(&page) || qobject_cast<QScrollBar*>(control)) continue;
        if (control->parentWidget() && qobject_cast<QScrollBar*>(control->parentWidget())) continue;
        const std::string name =
            (where + " / " + control->metaObject()->className() + " " +
             (control->accessibleName().isEmpty() ? control->objectName() : control->accessibleName()))
                .toStdString();
        QCoreApplication::processEvents();
        // The whole control: ensureWidgetVisible would settle for a text cursor.
        if (scroll && scroll->widget()->isAncestorOf(control)) {
            const QPoint centre = control->mapTo(scroll->widget(), control->rect().center());
            // The margins reach from the centre past both edges: a control 30 high has its centre
            // at 14, and a margin of 16 covers -2 to 30.
            scroll->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1, control->height() / 2 + 1);
        }
        // What is left of it after every widget up to the window has cut it.
        QRect seen(control->mapTo(&window, QPoint()), control->size());
        // Each parent can only shrink the rectangle. A control 30 high with 10 of it beyond a
        // viewport's edge comes out 20 high and fails the size check.
        for (QWidget* w = control->parentWidget(); w && w != &window; w = w->parentWidget())
            seen &= QRect(w->mapTo(&window, QPoint()), w->size());
        seen &= window.rect();
        EXPECT_EQ(seen.size(), control->size()) << name;
        // expandedTo takes the larger figure in each direction, so a hint of 80x24 and a set
        // minimum of 100x0 ask for 100x24.
        const QSize least = control->minimumSizeHint().expandedTo(control->minimumSize());
        EXPECT_GE(control->width(), least.width()) << name;
        EXPECT_GE(control->height(), least.height()) << name;
    }
}

void expectRowsShow(const FormPage& page, const QString& where) {
    for (const SettingsRow* row : page.rows()) {
        if (row->isHidden()) continue;
        const std::string name = (where + " / " + (row->label().isEmpty() ? row->metaObject()->className()
                                                                           : row->label())).toStdString();
        // A button row carries its label on the button, which is checked further down, so no
        // separate rowLabel is asked of it.
        if (!row->label().isEmpty() && !qobject_cast<const ButtonRow*>(row)) {
            const auto* label = row->findChild<QLabel*>("rowLabel");
            EXPECT_TRUE(label && label->isVisibleTo(&page) && label->text() == row->label()) << name;
        }
        if (auto* toggle = qobject_cast<const ToggleRow*>(row)) {
            EXPECT_TRUE(toggle->control()->isVisibleTo(&page)) << name;
        }
        if (auto* picker = qobject_cast<const PickerRow*>(row)) {
            EXPECT_TRUE(picker->control()->isVisibleTo(&page)) << name;
            EXPECT_GT(picker->control()->count(), 0) << name;
        }
        if (auto* slider = qobject_cast<const SliderRow*>(row)) {
            EXPECT_TRUE(slider->control()->isVisibleTo(&page)) << name;
        }
        if (auto* note = qobject_cast<const NoteRow*>(row)) {
            EXPECT_FALSE(note->text().isEmpty()) << name;
        }
        if (auto* label = qobject_cast<const LabelRow*>(row)) {
            EXPECT_FALSE(label->text().isEmpty()) << name;
        }
        if (auto* button = qobject_cast<const ButtonRow*>(row)) {
            EXPECT_TRUE(button->button()->isVisibleTo(&page)) << name;
            EXPECT_EQ(button->button()->text(), row->label()) << name;
        }
        if (auto* value = qobject_cast<const ValueRow*>(row)) {
            EXPECT_FALSE(value->value()->text().isEmpty()) << name;
        }
        if (auto* custom = qobject_cast<const CustomRow*>(row)) {
            EXPECT_TRUE(custom->content()->isVisibleTo(&page)) << name;
        }
    }
    const auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr) << where.toStdString();
    // A column whose least width is above the viewport's would be cut or need sideways scrolling:
    // 640 in a viewport of 626 fails.
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << where.toStdString();
}

void ServicePages::render(QWidget& page, const QString& name, bool wholeColumn) {
    page.resize(640, 470);
    QCoreApplication::processEvents();
    QWidget* whole = &page;
    // The whole column, below the fold too.
    if (auto* scroll = wholeColumn ? page.findChild<QScrollArea*>() : nullptr) {
        whole = scroll->widget();
        // Growing the column to its full height lets grab draw the rows that the viewport would
        // hide.
        whole->resize(640, whole->sizeHint().height());
    }
    const QImage picture = whole->grab().toImage();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    // Without TW_RENDER_DIR nothing is written, yet the page has still been drawn and the picture
    // checked. The name goes into the file name unchanged, so it must suit one.
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) picture.save(dir + "/" + name + ".png");
}

} // namespace tw::test
