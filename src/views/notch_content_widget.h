#pragma once

#include "feeds/feed_observers.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "ui/view_widget.h"
#include "views/content_view.h"

#include <optional>

namespace tw {

class MusicManager;
class NotchViewModel;
class Settings;

// The widget a notch panel shows: the root content view in a view host,
// rebuilt whenever the view model, the settings or a followed source
// announce a change. A panel makes one per view model and lays it over its
// whole area (730 × 236); the widget's background is transparent.
class NotchContentWidget : public ui::ViewWidget {
    Q_OBJECT
public:
    NotchContentWidget(NotchViewModel& viewModel, Settings& settings, MainQueue& queue, QWidget* parent = nullptr);
    // For hosts without a view model (previews): `read` gives the root
    // view's inputs afresh on every rebuild.
    NotchContentWidget(Settings& settings, MainQueue& queue, std::function<ContentView::Inputs()> read,
                       QSizeF windowSize = notchPanelSize, QWidget* parent = nullptr);

    // Rebuilds whenever `source` emits its changed() signal.
    void follow(QObject* source);
    // Rebuilds for the playback position only where it shows: in the open
    // player, to the second, and at once while the user scrubs. The
    // position advances for this notch only while it is open.
    void followPosition(MusicManager& music);
    // The playing track's artwork colour, for the border that matches it.
    void setArtworkColor(std::function<QColor()> read) { parts_->artworkColor = std::move(read); }
    void setClosedContent(ContentBuilder build) { parts_->closedContent = std::move(build); }
    void setOpenContent(ContentBuilder build) { parts_->openContent = std::move(build); }
    // On the queue's turn after the widget's first paint, draws the open
    // notch once offscreen (see warmOpenContent).
    void warmOpenContentAfterFirstPaint() { warmUpDue_ = true; }

    // The notch body as drawn at this moment (panel coordinates; animated
    // size and radii); empty while it is hidden.
    struct DrawnBody {
        QRectF rect;
        double topRadius = 0, bottomRadius = 0;
        bool operator==(const DrawnBody&) const = default;
    };
    DrawnBody drawnBody();

    // Whether a press at `point` lands on a part of the content inside the
    // body that acts on it (a widget), rather than on the body itself.
    bool takesPressAt(QPointF point);
    // The press of this time stamp has done its work elsewhere: when it
    // arrives, it and its release reach nothing here.
    void ignorePress(quint64 timestamp) { ignoredPress_ = timestamp; }

signals:
    // The drawn body changed (every frame of an animation of it).
    void drawnBodyChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts {
        std::function<QColor()> artworkColor;
        ContentBuilder closedContent, openContent;
    };
    NotchContentWidget(NotchViewModel& viewModel, Settings& settings, MainQueue& queue, std::shared_ptr<Parts> parts,
                       QWidget* parent);

    void followDrawnBody();
    void warmOpenContent();

    std::shared_ptr<Parts> parts_ = std::make_shared<Parts>();
    Settings& settings_;
    std::function<ContentView::Inputs()> read_;
    bool warmUpDue_ = false;
    DrawnBody drawn_;
    NotchViewModel* viewModel_ = nullptr;
    qint64 shownSecond_ = -1;
    std::optional<FeedSubscription> positionWatch_;
    std::optional<quint64> ignoredPress_;
    bool ignoringRelease_ = false;
    NotificationCenter::Subscription settingsWatch_;
};

} // namespace tw
