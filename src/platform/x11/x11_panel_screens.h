#pragma once

#include "platform/lifetime.h"
#include "platform/screens.h"

#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <set>

namespace tw {

class CompositorWorkAreas;
class X11Connection;

// The screens of `inner` with the top of each one's visible frame at the
// bottom edge of the desktop's top panel, as the window manager reports it:
// the lowest top strut (`_NET_WM_STRUT_PARTIAL`, else `_NET_WM_STRUT`) of a
// shown dock (a child of the root, a listed client, or inside a frame of the
// manager's, as i3 keeps docks) that reaches across the screen's horizontal centre; where no
// dock publishes a top strut, the top of `_NET_WORKAREA` (a shell that draws
// its bar itself); where the X server has neither (XWayland), the top of
// what an i3-compatible compositor says it leaves its windows there (sway's
// bars on the top layer; i3's own, over the socket it names on the root
// where none is given). Struts past the bottom of the root are a hidden
// panel's wrapped negative values and count for nothing. A dock that reserves
// less than half its own height is a panel that hides itself (MATE keeps a
// strut of its hidden edge): the notch hangs from that edge, and the screen
// says the panel hides (`ScreenInfo::topPanelHides`), so no bar height is
// taken from it. The facts are read again when the root's or a candidate
// window's properties, or the root's children, change, or the compositor
// tells of a change, and `changed` is told when a screen's result moves.
class X11PanelScreens final : public Screens {
    Q_OBJECT
public:
    // `compositorSocket`: the compositor's IPC socket; empty, i3's where it names one.
    X11PanelScreens(std::unique_ptr<Screens> inner, std::shared_ptr<X11Connection> connection,
                    const QString& compositorSocket = {}, QObject* parent = nullptr);
    ~X11PanelScreens() override;
    // The atoms it asks for as it is made, in their order.
    static const std::vector<QByteArray>& atomNames();

    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    // None under XWayland, whose pointer is its last point over an X window.
    std::optional<QPointF> pointerLocation() const override;

    // One reserved top edge, in logical points: from `left` to `right`
    // (inclusive) the area above `bottom` is the panel's; `hides` when the
    // panel reserves only the edge it hides to.
    struct TopStrut {
        double left = 0, right = 0, bottom = 0;
        bool hides = false;
        bool operator==(const TopStrut&) const = default;
    };
    struct PanelEdge {
        double bottom = 0;
        bool hides = false;
        bool operator==(const PanelEdge&) const = default;
    };
    // Where the notch hangs from on `frame`: the panel's bottom edge, or the
    // frame's top without a panel across its centre. `compositorAreas` (the
    // compositor's free areas) count only without struts and work area.
    static PanelEdge panelEdge(const QRectF& frame, const std::vector<TopStrut>& struts,
                               const std::optional<QRectF>& workArea, const std::vector<QRectF>& compositorAreas = {});
    static double panelBottom(const QRectF& frame, const std::vector<TopStrut>& struts,
                              const std::optional<QRectF>& workArea, const std::vector<QRectF>& compositorAreas = {}) {
        return panelEdge(frame, struts, workArea, compositorAreas).bottom;
    }

private:
    ScreenInfo adjusted(ScreenInfo screen) const;
    void handle(const void* event);
    void rescanSoon();
    void rescan();
    void listenTo(const std::set<unsigned>& windows);

    std::unique_ptr<Screens> inner_;
    std::shared_ptr<X11Connection> connection_;
    int handler_ = -1;
    bool rescanPending_ = false;
    std::set<unsigned> watched_;
    std::vector<TopStrut> struts_;
    std::optional<QRectF> workArea_;
    std::unique_ptr<CompositorWorkAreas> compositor_;
    unsigned strutPartial_ = 0, strut_ = 0, workAreaAtom_ = 0, clientList_ = 0, currentDesktop_ = 0;
    Lifetime lifetime_;
};

} // namespace tw
