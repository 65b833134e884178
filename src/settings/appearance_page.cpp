/*
 * Builds the form for the notch's look, along with the colour controls it needs. Rows read their
 * settings through a key or a getter lambda and write straight back to Settings, so the page keeps
 * no copy of a value. The conditions given to hiddenUnless and disabledUnless read the settings
 * again when called, which lets one row follow another's value. A swatch click only writes
 * settings; the marks come from the row's refresh callback, which compares the stored colour with
 * the presets.
 */
#include "settings/appearance_page.h"

#include "core/number_text.h"
#include "monitors/webcam_manager.h"
#include "settings/widget_list_editor.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace tw {

namespace {

namespace k = key;

// The whole percentage, truncated as the readout's own numbers ask.
QString truncatedPercent(double fraction) { return percentText(qint64(std::floor(fraction * 100 + 1e-9))); }
// Drops the fraction toward zero, so 37.9 reads as 37 and nothing is rounded up.
QString wholeNumber(double v) { return localDigits(qint64(std::trunc(v))); }

// A button showing a colour that opens the colour chooser, with opacity.
class ColorWell final : public QPushButton {
public:
    // `read` is called at each paint and again for the chooser's starting colour, so the well
    // holds no colour that could go stale. Whatever both callbacks refer to must live as long as
    // the button.
    ColorWell(std::function<QColor()> read, std::function<void(const QColor&)> write)
        : read_(std::move(read)) {
        setFixedSize(sizeHint());
        connect(this, &QPushButton::clicked, this, [this, write = std::move(write)] {
            // getColor() runs its own dialog and returns an invalid colour when it is cancelled;
            // the check below then leaves the stored colour as it was.
            const QColor chosen = QColorDialog::getColor(read_(), this, {}, QColorDialog::ShowAlphaChannel);
            if (chosen.isValid()) write(chosen);
        });
    }
    // Only asks for a repaint, because paintEvent() fetches the colour itself.
    void refresh() { update(); }
    // A well of its own size, not a text button's.
    QSize sizeHint() const override { return {44, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The base class draws the button first and the colour goes on top, inset by 5 on each side: a
    // 44 by 24 well shows a 34 by 14 patch. While disabled a brighter copy is painted and the
    // setting is not touched.
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? read_() : read_().lighter(150));
        p.drawRoundedRect(rect().adjusted(5, 5, -5, -5), 3, 3);
    }

private:
    std::function<QColor()> read_;
};

// The widget is made without a parent, so the receiver has to place it. It owns the swatches, and
// the pointers here hold only while it lives. Each is paired with its preset so that a refresh can
// tell which one is the system colour.
struct SwatchGrid {
    QWidget* widget;
    std::vector<std::pair<AccentPreset, Swatch*>> swatches;
};

// Two rows of seven fit beside the page list.
constexpr int swatchColumns = 7;

// `i` counts the swatches placed, not the presets visited, so leaving out the system one makes no
// gap. The eighth swatch (i = 7) lands in row 1, column 0. `choose` is copied into each click
// handler, as the caller's function object need not outlive this call.
SwatchGrid swatchGrid(bool withSystem, const std::function<void(AccentPreset)>& choose) {
    SwatchGrid grid{new QWidget, {}};
    auto* layout = new QGridLayout(grid.widget);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    int i = 0;
    for (AccentPreset preset : allCases<AccentPreset>()) {
        if (!withSystem && preset == AccentPreset::system) continue;
        auto* swatch = new Swatch(accentPresetColor(preset), rawValue(preset), grid.widget);
        // Both grids have a "Blue": each says which it sets.
        swatch->setAccessibleName((withSystem ? QStringLiteral("Accent ") : QStringLiteral("Tint ")) + rawValue(preset));
        QObject::connect(swatch, &Swatch::clicked, swatch, [choose, preset] { choose(preset); });
        layout->addWidget(swatch, i / swatchColumns, i % swatchColumns);
        grid.swatches.emplace_back(preset, swatch);
        ++i;
    }
    return grid;
}

} // namespace

// The label becomes tooltip, accessible name and text, though paintEvent() draws no text;
// swatchGrid() then replaces the accessible name. The button is checkable so that it can report a
// checked state, which setSelected() alone controls here.
Swatch::Swatch(QColor color, QString label, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
    setToolTip(label);
    setAccessibleName(label);
    setText(label);
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
}

// The early return spares a repaint when a refresh passes over swatches that keep their state.
// selected_ drives the ring and setChecked() the state screen readers see, so the two must change
// together.
void Swatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setChecked(selected);
    update();
}

// The disc is inset by 3 and the ring by 1. In a 30-pixel swatch that is a 24-pixel disc inside a
// ring whose 2-pixel pen runs from the widget's edge to 2 pixels in, so the ring is not clipped
// and a thin gap stays between them.
void Swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    QColor fill = color_;
    if (!isEnabled()) fill.setAlphaF(0.35);
    QColor ink = palette().color(QPalette::WindowText);
    p.setBrush(fill);
    ink.setAlphaF(0.25);
    p.setPen(QPen(ink, 0.5));
    p.drawEllipse(circle);
    if (selected_) {
        ink.setAlphaF(isEnabled() ? 1 : 0.4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// Converting to RGB first lets colours held in another form, such as HSV, be compared. The limit
// is strict: at 0.02, channels 5/255 apart (0.0196) match and 6/255 apart (0.0235) do not. An
// invalid colour matches nothing, not even another invalid one.
bool colorsMatch(const QColor& a, const QColor& b, double tolerance) {
    if (!a.isValid() || !b.isValid()) return false;
    const QColor x = a.toRgb(), y = b.toRgb();
    return std::abs(x.redF() - y.redF()) < tolerance && std::abs(x.greenF() - y.greenF()) < tolerance &&
           std::abs(x.blueF() - y.blueF()) < tolerance;
}

AppearancePage::AppearancePage(SettingsServices& services) : FormPage(services.settings), services_(services) {
    // The lambdas below outlive this constructor. Capturing `s` by reference is sound because it
    // is itself a reference: they reach the Settings object behind it, which must outlive the
    // page.
    Settings& s = settings_;

    auto* size = section(QStringLiteral("Notch size"));
    size->picker(QStringLiteral("Height on notched displays"), k::notchHeightMode);
    // Both sliders are called "Custom height", yet each follows the mode picker just above it, so
    // mode key and height key have to be changed as a pair.
    size->slider(QStringLiteral("Custom height"), k::notchHeight, 1, wholeNumber, 32)->hiddenUnless([&s] {
        return s.get(k::notchHeightMode) == WindowHeightMode::custom;
    });
    size->picker(QStringLiteral("Height on other displays"), k::nonNotchHeightMode);
    size->slider(QStringLiteral("Custom height"), k::nonNotchHeight, 1, wholeNumber, 32)->hiddenUnless([&s] {
        return s.get(k::nonNotchHeightMode) == WindowHeightMode::custom;
    });
    size->slider(QStringLiteral("Width fine-tuning"), k::notchWidthPadding, 1, wholeNumber, 32);

    auto* beside = section(QStringLiteral("Beside the notch"));
    auto idleOn = [&s] { return s.get(k::idleWidgetsEnabled); };
    beside->toggle(QStringLiteral("Show information while the notch is idle"), k::idleWidgetsEnabled);
    // listKey is captured by value because the pairs exist only for the loop, while the editor's
    // callbacks run later. The title also becomes the row's object name, as the row itself has no
    // label to tell the two sides apart.
    for (const auto& [title, listKey] : {std::pair{QStringLiteral("Left of the camera"), k::idleLeftWidgets},
                                         std::pair{QStringLiteral("Right of the camera"), k::idleRightWidgets}}) {
        auto* editor = new WidgetListEditor(
            title, [&s, listKey] { return s.get(listKey); },
            [&s, listKey](const WidgetListEditor::List& list) { s.set(listKey, list); });
        auto* row = beside->add(new CustomRow(QString(), editor, [editor] { editor->refresh(); }));
        row->setObjectName(title);
        row->disabledUnless(idleOn);
    }
    beside->picker(QStringLiteral("While media is playing"), k::closedMediaDisplay)->disabledUnless(idleOn);
    beside->note(QStringLiteral("Widgets step aside for a drag or a focus countdown. For media you decide: the artwork "
                                "and spectrum can keep the row to themselves, share it with the widgets on the outside, "
                                "or hand it over entirely."));
    beside->note(QStringLiteral("Clicking a widget opens the thing it is about."));

    auto* style = section(QStringLiteral("Style"));
    style->toggle(QStringLiteral("Drop shadow under the open notch"), k::enableShadow);
    style->toggle(QStringLiteral("Scale corner radius when open"), k::cornerRadiusScaling);
    style->toggle(QStringLiteral("Show tab labels"), k::tileShowLabels);
    style->toggle(QStringLiteral("Settings button in the notch"), k::settingsIconInNotch);
    style->toggle(QStringLiteral("Show the game tab"), k::showGame);

    auto* accent = section(QStringLiteral("Accent colour"));
    accent->toggle(QStringLiteral("Use a custom accent colour"), k::useCustomAccentColor);
    auto accents = swatchGrid(true, [&s](AccentPreset preset) {
        // The system swatch turns the custom accent off and leaves the stored colour alone, so
        // switching the toggle back on brings the earlier colour back.
        if (preset == AccentPreset::system) {
            s.set(k::useCustomAccentColor, false);
            return;
        }
        // The colour goes in before the switch, so whoever sees the custom accent turned on
        // already finds the new colour.
        s.set(k::customAccentColor, accentPresetColor(preset));
        s.set(k::useCustomAccentColor, true);
    });
    // With the custom accent off, just the system swatch is marked, even if the stored colour
    // equals a preset. With it on, a preset within colorsMatch's tolerance is marked, and a colour
    // picked by hand may leave none marked. The list is copied into the callback because `accents`
    // is a local.
    accent->add(new CustomRow(QString(), accents.widget, [&s, swatches = accents.swatches] {
        const bool custom = s.get(k::useCustomAccentColor);
        const QColor stored = s.get(k::customAccentColor);
        for (const auto& [preset, swatch] : swatches)
            swatch->setSelected(preset == AccentPreset::system ? !custom
                                                               : custom && colorsMatch(swatch->color(), stored));
    }))->setObjectName(QStringLiteral("accentSwatches"));
    auto* accentWell = new ColorWell([&s] { return s.get(k::customAccentColor); },
                                     [&s](const QColor& c) { s.set(k::customAccentColor, c); });
    accent->add(new CustomRow(QStringLiteral("Exact colour"), accentWell, [accentWell] { accentWell->refresh(); }))
        ->hiddenUnless([&s] { return s.get(k::useCustomAccentColor); });
    accent->note(QStringLiteral("The accent tints shuffle and repeat, the focus ring, the drop zone, and anything set "
                                "to \"Accent colour\" below."));

    auto* border = section(QStringLiteral("Border"));
    auto borderOn = [&s] { return s.get(k::notchBorderEnabled); };
    border->toggle(QStringLiteral("Outline the notch"), k::notchBorderEnabled);
    border
        ->slider(QStringLiteral("Thickness"), k::notchBorderWidth, 0.5,
                 [](double v) { return localDecimal(v, 1) + QStringLiteral(" pt"); }, 52)
        ->disabledUnless(borderOn);
    // truncatedPercent adds 1e-9 before its floor for values like 0.29: times 100 that is
    // 28.999999999999996 in a double, which would read as 28 rather than 29.
    border->slider(QStringLiteral("Strength"), k::notchBorderOpacity, 0.01, truncatedPercent, 52)
        ->disabledUnless(borderOn);
    border->picker(QStringLiteral("Colour"), k::notchBorderColorSource)->disabledUnless(borderOn);
    border->toggle(QStringLiteral("Also outline the collapsed notch"), k::notchBorderWhenClosed)
        ->disabledUnless(borderOn);
    border->note(QStringLiteral("A hairline traced along the notch's own outline, on the inside. Unlike the shadow it "
                                "never paints outside the panel, so it defines the edge without marking whatever is "
                                "behind it."));

    auto* tint = section(QStringLiteral("Notch colour"));
    // Compared with exactly 0, so a strength of 0.01 already enables the colour rows. At 0 they
    // are disabled but the stored tint colour stays.
    auto tinted = [&s] { return s.get(k::notchTintIntensity) != 0; };
    tint->slider(QStringLiteral("Tint strength"), k::notchTintIntensity, 0.01, truncatedPercent, 40);
    auto* tintWell = new ColorWell([&s] { return s.get(k::notchTintColor); },
                                   [&s](const QColor& c) { s.set(k::notchTintColor, c); });
    tint->add(new CustomRow(QStringLiteral("Tint colour"), tintWell, [tintWell] { tintWell->refresh(); }))
        ->disabledUnless(tinted);
    auto tints = swatchGrid(false, [&s](AccentPreset preset) { s.set(k::notchTintColor, accentPresetColor(preset)); });
    // No on/off switch is consulted here, unlike for the accent: the stored colour alone decides
    // the marks. As colorsMatch ignores opacity, a preset stays marked when only its alpha was
    // changed in the well.
    tint->add(new CustomRow(QString(), tints.widget, [&s, swatches = tints.swatches] {
            const QColor stored = s.get(k::notchTintColor);
            for (const auto& [preset, swatch] : swatches) swatch->setSelected(colorsMatch(swatch->color(), stored));
        }))
        ->disabledUnless(tinted);

    auto* elements = section(QStringLiteral("Element colours"));
    elements->picker(QStringLiteral("Progress bar"), k::sliderColor);
    // Depends on the toggle placed below it. The condition reads the setting and not the row, so
    // the order of the two rows has no bearing on it.
    elements->picker(QStringLiteral("Spectrum bars"), k::spectrumColor)->disabledUnless([&s] {
        return s.get(k::coloredSpectrogram);
    });
    elements->toggle(QStringLiteral("Colour the spectrum bars"), k::coloredSpectrogram);

    auto* mirror = section(QStringLiteral("Mirror"));
    mirror->toggle(QStringLiteral("Show the camera mirror"), k::showMirror);
    mirror->picker(QStringLiteral("Mirror shape"), k::mirrorShape)->disabledUnless([&s] { return s.get(k::showMirror); });
    WebcamManager* camera = services_.camera;
    // Without a camera there is nothing to grant: the button says so instead.
    const auto present = [camera] { return camera && camera->hasCamera(); };
    // With the mirror on and access not yet authorized, the row is shown: enabled if a camera is
    // present, otherwise disabled and reading "No camera found". Once access is authorized, or
    // when there is no camera manager at all, it is hidden.
    mirror
        ->add((new ButtonRow(QStringLiteral("Grant camera access"),
                             [camera] {
                                 if (camera) camera->requestAccessIfNeeded({});
                             }))
                  ->textFrom([present] {
                      return present() ? QStringLiteral("Grant camera access") : QStringLiteral("No camera found");
                  }))
        ->disabledUnless(present)
        ->hiddenUnless([&s, camera] {
            return s.get(k::showMirror) && camera && camera->authorizationStatus() != CameraAuthorization::authorized;
        });
    // A change that arrives while the page is hidden is dropped here, so showing the page again
    // needs a refresh of its own. With the page as context, the connection ends when the page is
    // destroyed.
    if (camera) connect(camera, &WebcamManager::changed, this, [this] {
            if (isVisible()) refresh();
        });

    auto* agenda = section(QStringLiteral("Agenda"));
    agenda->toggle(QStringLiteral("Fill an empty agenda with examples"), k::showSampleAgenda);
    agenda->note(QStringLiteral("A day with nothing on it shows a few example events and reminders instead of empty "
                                "space — useful for screenshots, or if you simply prefer the panel to look occupied. "
                                "They are labelled Sample, they never replace or hide anything real, and the collapsed "
                                "notch will not count them as your next event."));
}

} // namespace tw
