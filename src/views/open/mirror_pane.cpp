/*
 * Each build picks the live picture or a placeholder, then wraps whichever it got in the same
 * frame, clip, border and handlers. Starting and stopping hang on that outer node, so the
 * placeholder asks for the camera too and can give way to the picture in a later build.
 */
#include "views/open/mirror_pane.h"

#include "core/settings.h"
#include "views/controls/tones.h"

namespace tw {

using namespace ui;

Node MirrorPane::view(const MirrorCamera& camera, const Settings& settings) {
    Node content;
    // Calling an empty preview would throw, so a running camera without one gets the placeholder.
    if (camera.isRunning && camera.preview) {
        content = camera.preview().testTag("mirror.preview");
    } else {
        content = zstack({color(whiteAt(0.08)),
                          vstack({symbol(camera.hasCamera ? QStringLiteral("web.camera") : QStringLiteral("video.slash"), 18,
                                         QFont::Normal, whiteAt(0.6)),
                                  text(camera.hasCamera ? QStringLiteral("Mirror") : QStringLiteral("No camera"),
                                       textStyle(9), whiteAt(0.45))},
                                 5)})
                      .testTag("mirror.placeholder");
    }
    const ShapeSpec outline = settings.get(key::mirrorShape) == MirrorShapeEnum::circle ? ShapeSpec::circle()
                                                                                        : ShapeSpec::roundedRect(12);
    Stroke stroke;
    stroke.color = whiteAt(0.1);
    stroke.width = 1;
    // Copied out because the handlers run after this build, when the caller's MirrorCamera may be
    // gone.
    const auto start = camera.start, stop = camera.stop;
    return content.frame(filling())
        .clipShape(outline)
        .overlay(strokedShape(outline, stroke).allowsHitTesting(false))
        .onAppear([start] {
            if (start) start();
        })
        .onDisappear([stop] {
            if (stop) stop();
        })
        .testTag("mirror");
}

} // namespace tw
