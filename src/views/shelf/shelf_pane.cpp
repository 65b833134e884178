/*
 * Draws the shelf from the ShelfManager's items and turns clicks, menus and drags into calls on
 * the services in s_. view() builds only a window of tiles, found from the frames the previous
 * layout stored in the build context's state. The tile callbacks capture an item's id and look it
 * up when they run, since the item may be gone by then. A drag pairs beginDrag() with endDrag():
 * the first holds the file and pins the notch open, and the hold ends once, either on an ignored
 * drop or when the drag data is destroyed.
 */
#include "views/shelf/shelf_pane.h"

#include "core/number_text.h"
#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/clipboard.h"
#include "platform/file_previewer.h"
#include "platform/native_names.h"
#include "platform/outside_text.h"
#include "platform/workspace.h"
#include "shelf/shelf_names.h"
#include "ui/hover_state.h"
#include "ui/symbols/symbols.h"
#include "views/controls/tones.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tw {

using namespace ui;

namespace {

const Animation hoverCurve = Animation::easeOut(0.15);

QString idKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

// A capsule button of the toolbar and the folder row.
struct CapsuleStyle {
    // Opacities of the white capsule at rest and under the pointer.
    double restFill, hoverFill;
};

// The key serves as test tag and, with a suffix, as the name of the hover state, so two buttons in
// the same context need different keys or they would light up together.
Node capsuleButton(const BuildContext& context, const QString& key, Node label, CapsuleStyle style,
                   std::function<void()> action) {
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    return label.foreground(whiteAt(hovering ? 1.0 : 0.7))
        .padding(7, 3)
        .background(shape(ShapeSpec::capsule(), Fill::solid(whiteAt(hovering ? style.hoverFill : style.restFill))))
        .animation(hoverCurve, hovering)
        .button(std::move(action))
        .onHover(hover.follower())
        .testTag(key);
}

// The image has twice the pixels of its shown size: a thumbnail becomes 128 by 128 pixels and is
// drawn at 64 by 64, the document symbol 64 by 64 and drawn at 32 by 32. A thumbnail is stretched
// to the square whatever its proportions.
QImage dragPreview(const std::optional<QImage>& thumbnail) {
    constexpr int side = 64, scale = 2;
    QImage out;
    if (thumbnail && !thumbnail->isNull()) {
        out = thumbnail->scaled(side * scale, side * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        out = Symbols::image(QStringLiteral("doc"), QSize(32 * scale, 32 * scale), Qt::white);
    }
    // Without this ratio the preview would be drawn at twice its intended size.
    out.setDevicePixelRatio(scale);
    return out;
}


} // namespace

ShelfPane::ShelfPane(ShelfPaneServices services) : s_(std::move(services)) {}

QString ShelfPane::countText(int count) {
    return localNumber(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString ShelfPane::nameWithoutExtension(const QString& name) {
    // The same extension the shelf keeps on a rename.
    const QString extension = fileExtension(name);
    // The extra 1 is the dot: "report.pdf" with the extension "pdf" keeps 10 - 3 - 1 = 6
    // characters, "report". A name without an extension is returned whole, so nothing is cut from
    // it.
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

// The empty answer has a meaning of its own: the rename prompt closes on it. A new failing result
// therefore needs its own text here, or the prompt would take it for success.
QString ShelfPane::refusalText(ShelfManager::RenameResult result) {
    using R = ShelfManager::RenameResult;
    switch (result) {
    case R::invalidName: return QStringLiteral("That name cannot be used for a file.");
    case R::nameTaken: return QStringLiteral("Another file in its folder already has that name.");
    case R::failed: return QStringLiteral("The file could not be renamed.");
    case R::noItem: return QStringLiteral("The item is no longer on the shelf.");
    case R::renamed:
    case R::unchanged: break;
    }
    return {};
}

// The unit is chosen before rounding, so 999,999 bytes come out as 1000 KB and not as 1.0 MB,
// while 1,500,000 give 1.5 MB.
QString ShelfPane::sizeText(qint64 bytes) {
    // File style in decimal units, from kilobytes up.
    const QLocale locale;
    // A negative size is treated as zero.
    const double b = double(std::max<qint64>(bytes, 0));
    if (b >= 1e9) return locale.toString(b / 1e9, 'f', 2) + QStringLiteral(" GB");
    if (b >= 1e6) return locale.toString(b / 1e6, 'f', 1) + QStringLiteral(" MB");
    if (b == 0) return QStringLiteral("Zero KB");
    // Anything from 1 byte up shows at least 1 KB: 300 bytes would round to 0, which would look
    // like an empty file.
    return locale.toString(std::max(1.0, std::round(b / 1e3)), 'f', 0) + QStringLiteral(" KB");
}

QString ShelfPane::toolTip(const ShelfItem& item) {
    return nativeNames::displayed(item.name) + QLatin1Char('\n') + sizeText(item.size) + QStringLiteral(" · ") + item.typeDescription();
}

// Actions.

void ShelfPane::click(const QUuid& id) {
    // Works on a copy and hands it over in one call, so the shelf sees the finished selection and
    // no step in between.
    QSet<QUuid> selection = s_.shelf.selection();
    const Qt::KeyboardModifiers held = s_.modifiers ? s_.modifiers() : Qt::NoModifier;
    if (held & Qt::ControlModifier) {
        // remove() tells whether the id was there, so this one line toggles it and leaves the
        // other selected items alone.
        if (!selection.remove(id)) selection.insert(id);
    } else if (selection.contains(id)) {
        // A plain click on a selected tile clears the whole selection, not just this tile: with
        // three selected, none remains.
        selection.clear();
    } else {
        selection = {id};
    }
    s_.shelf.setSelection(std::move(selection));
}

void ShelfPane::open(const QUuid& id) {
    if (const ShelfItem* item = s_.shelf.item(id)) s_.workspace.openUrl(item->url);
}

// The callback holds its own copy of the URL and a pointer to the workspace, so it needs neither
// the item nor this pane when the previewer answers.
void ShelfPane::quickLook(const QUuid& id) {
    const ShelfItem* item = s_.shelf.item(id);
    if (!item) return;
    Workspace* workspace = &s_.workspace;
    s_.previewer.preview(item->url, [workspace, url = item->url](bool shown) {
        // No previewer on this desktop: the file's own application.
        if (!shown) workspace->openUrl(url);
    });
}

void ShelfPane::reveal(const QUuid& id) {
    const ShelfItem* item = s_.shelf.item(id);
    if (!item) return;
    Workspace* workspace = &s_.workspace;
    // Worked out before the request, because the item pointer may no longer be valid when the
    // answer comes.
    const QUrl folder = nativeNames::fileUrl(QFileInfo(item->path()).absolutePath());
    s_.previewer.reveal(item->url, [workspace, folder](bool shown) {
        // No file-manager service: at least its folder.
        if (!shown) workspace->openUrl(folder);
    });
}

// An empty list returns early and so leaves the present clipboard content in place.
void ShelfPane::copy(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !s_.clipboard) return;
    // Recorded by the history like any other copy.
    s_.clipboard().write(copiedFilesData(urls), Clipboard::Write::copy);
}

// With a selection only the selected items go; the rest of the shelf stays until a second call
// finds nothing selected.
void ShelfPane::clear() {
    if (!s_.shelf.selection().isEmpty()) s_.shelf.removeSelected();
    else s_.shelf.clear();
}

void ShelfPane::send(const QString& folder) {
    // The ids are collected first, as sending may take items off the shelf and so change the very
    // lists this would be walking through.
    std::vector<QUuid> ids;
    if (!s_.shelf.selection().isEmpty()) {
        ids.assign(s_.shelf.selection().begin(), s_.shelf.selection().end());
    } else {
        for (const ShelfItem& item : s_.shelf.items()) ids.push_back(item.id);
    }
    // The flag passed on is the opposite of the auto-remove setting.
    for (const QUuid& id : ids) s_.shelf.send(id, folder, !s_.settings.get(key::autoRemoveShelfItems));
}

// Does nothing when the item is gone or no prompt was supplied. The field starts without the
// extension.
void ShelfPane::promptRename(const QUuid& id) {
    const ShelfItem* item = s_.shelf.item(id);
    if (!item || !s_.renamePrompt) return;
    const QString start = nameWithoutExtension(item->name);
    // The posted call captures the shelf, a copy of the prompt and the id, but not this pane, so
    // the pane may be rebuilt or closed while the prompt waits. The shelf itself has to outlive
    // it. Each press of "Rename" calls renameItem() anew, so an item removed in the meantime is
    // answered with the noItem text.
    ShelfManager* shelf = &s_.shelf;
    RenamePrompt prompt = s_.renamePrompt;
    // A modal prompt runs its own event loop: never inside a view's handler.
    s_.queue.post([prompt, start, shelf, id] {
        prompt(start, [shelf, id](const QString& name) { return refusalText(shelf->renameItem(id, name)); });
    });
}

// The entries act on the tile that was opened, not on the selection. "Copy" in particular takes
// this one file, unlike the toolbar's button of that name.
std::vector<MenuItem> ShelfPane::menu(const QUuid& id) {
    // Sharing has no desktop-wide picker on Linux: only copying is offered.
    return {
        {QStringLiteral("Open"), [this, id] { open(id); }},
        {QStringLiteral("Rename…"), [this, id] { promptRename(id); }},
        {QStringLiteral("Quick Look"), [this, id] { quickLook(id); }},
        {QStringLiteral("Reveal in File Manager"), [this, id] { reveal(id); }},
        MenuItem::divider(),
        {QStringLiteral("Copy"),
         [this, id] {
             if (const ShelfItem* item = s_.shelf.item(id)) copy({item->url});
         }},
        MenuItem::divider(),
        {QStringLiteral("Remove from Shelf"), [this, id] { s_.shelf.remove(id); }},
    };
}

// Starts a drag and returns data the caller takes over. The order matters: the vanished check
// comes before the item is looked up and used, and the file is held before the data naming it
// exists. In the vanished case nothing is held or pinned, and the data is empty.
QMimeData* ShelfPane::beginDrag(const QUuid& id, NotchViewModel* viewModel) {
    // A file another program took away has nothing to hand over.
    if (!s_.shelf.forgetVanishedItems(id)) return new QMimeData;
    const ShelfItem* item = s_.shelf.item(id);
    if (viewModel) viewModel->setPinnedOpen(true);
    // A copy, as the timer below can remove the item while the drag still needs its URL for the
    // release.
    const QUrl url = item->url;
    s_.shelf.holdFile(url);
    // Drops the tokens of timers that have run, so the list does not grow with each drag; those
    // still pending stay.
    std::erase_if(dragReleases_, [](const TimerToken& t) { return !t.isPending(); });
    // Half a second after the start, whatever the drag is doing by then.
    QPointer<NotchViewModel> vm(viewModel);
    // The settings are read when the timer fires, not at the start of the drag. The item leaves
    // the shelf only with auto-remove on and copy-on-drag off; the file stays held beyond that,
    // until the release runs.
    dragReleases_.push_back(s_.queue.after(dragPinDuration, [this, vm, id] {
        if (vm) vm->setPinnedOpen(false);
        if (s_.settings.get(key::autoRemoveShelfItems) && !s_.settings.get(key::copyOnDrag)) s_.shelf.remove(id);
    }));
    QMimeData* data = copiedFilesData({url}).release();
    // Qt hands the data on to the drop target after the drag returns, and
    // drops it once the target says it has finished.
    QPointer<ShelfManager> shelf(&s_.shelf);
    // Two paths can call this: the destruction of the data and an ignored drop in endDrag(). The
    // exchange lets the first one through and turns the second into nothing, so one holdFile() is
    // matched by one releaseFile().
    auto release = std::make_shared<std::function<void()>>([shelf, url, held = true]() mutable {
        if (std::exchange(held, false) && shelf) shelf->releaseFile(url);
    });
    // Connected without a context object, so it still runs if the pane has gone; the QPointer
    // covers a shelf that has gone too.
    QObject::connect(data, &QObject::destroyed, [release] { (*release)(); });
    releaseFile_ = std::move(release);
    return data;
}

void ShelfPane::endDrag(Qt::DropAction action) {
    // Moving it out leaves the member null, so a second call, or the end of a drag that handed
    // over nothing, releases nothing.
    auto release = std::move(releaseFile_);
    // An ignored drop has no target that will read the file, so the hold ends at once. After any
    // other action it lasts until the data is destroyed, as the target may still be reading.
    if (release && action == Qt::IgnoreAction) (*release)();
    // Whatever the target did, the tiles show only files that are there.
    s_.shelf.forgetVanishedItems();
}

// Views.

Node ShelfPane::emptyState(NotchViewModel* viewModel) const {
    // Without a view model the pane counts as not targeted and shows its resting look.
    const bool targeted = viewModel && viewModel->isDropTargeted();
    TextStyle hint = textStyle(10);
    const Node content =
        vstack({symbol(QStringLiteral("tray.and.arrow.down"), 26, QFont::Light, whiteAt(targeted ? 0.9 : 0.4))
                    .scaleEffect(targeted ? 1.12 : 1.0)
                    .testTag("shelf.empty.symbol"),
                text(targeted ? QStringLiteral("Drop to add") : QStringLiteral("Drop files here"),
                     textStyle(12, QFont::Medium), whiteAt(0.65))
                    .testTag("shelf.empty.title"),
                text(QStringLiteral("They stay on the shelf until you drag them out"), hint, whiteAt(0.35))},
               8);
    const Stroke dashed{whiteAt(targeted ? 0.5 : 0.16), 1.5, Qt::FlatCap, Qt::MiterJoin, 10, {6, 5}};
    // Inside its edge: the line's half width in from the bounds.
    const Node outline = strokedShape(ShapeSpec::roundedRect(14), dashed).testTag("shelf.empty.outline").padding(0.75);
    return content.frame(filling())
        .background(outline)
        .animation(Animation::easeOut(0.2), targeted)
        .testTag("shelf.empty");
}

Node ShelfPane::toolbar(const BuildContext& context) {
    const auto button = [&](const QString& symbolName, const QString& label, std::function<void()> action) {
        const Node content =
            hstack({symbol(symbolName, 10, QFont::Medium), text(label, textStyle(10, QFont::Medium))}, 4);
        // The label is part of the key, so each toolbar button needs a label of its own.
        return capsuleButton(context, QStringLiteral("shelf.toolbar.") + label, content, {0.08, 0.16},
                             std::move(action));
    };
    // No "Share" or "AirDrop": Linux has neither a share picker nor AirDrop.
    return hstack({text(countText(int(s_.shelf.items().size())), textStyle(10), whiteAt(0.5)).testTag("shelf.count"),
                   spacer(),
                   button(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), [this] { copy(s_.shelf.shareURLs()); }),
                   button(QStringLiteral("trash"), QStringLiteral("Clear"), [this] { clear(); })},
                  8)
        .padding(QMarginsF(2, 0, 2, 0))
        .testTag("shelf.toolbar");
}

// Builds one item's square and name with all its gestures. The hover state, keyed by the item's
// id, drives the scale, the outline and the remove button, and also pins the notch open while the
// pointer is over the tile.
Node ShelfPane::tile(const BuildContext& context, const ShelfItem& item, NotchViewModel* viewModel) {
    const QString key = QStringLiteral("shelf.tile.") + idKey(item.id);
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    const bool selected = s_.shelf.selection().contains(item.id);
    const QUuid id = item.id;
    // Empty or null until the shelf has a thumbnail for the item; the document symbol stands in
    // here, and dragPreview() makes the same choice.
    const std::optional<QImage> thumbnail = s_.shelf.thumbnail(id);
    const Node picture = thumbnail && !thumbnail->isNull()
                             ? image(*thumbnail).padding(4).testTag(key + QStringLiteral(".thumbnail"))
                             : symbol(QStringLiteral("doc"), 20, QFont::Normal, whiteAt(0.5));
    // Selection wins over hovering, so a selected tile keeps its accent outline under the pointer.
    const Stroke outline = selected ? Stroke{s_.settings.effectiveAccentColor(), 2}
                                    : Stroke{whiteAt(hovering ? 0.3 : 0.08), 1};
    // A line is drawn centred on its path, so moving it in by half its width keeps it inside the
    // square: 1 for the selected outline of 2, and 0.5 for the other.
    const double inset = outline.width / 2;
    const Node remove =
        when(hovering, zstack({shape(ShapeSpec::circle(), Fill::solid(withAlpha(Qt::black, 0.6))).frame(11, 11),
                               symbol(QStringLiteral("xmark.circle.fill"), 13, QFont::Normal, Qt::white)})
                           .frame(13, 13)
                           .button([this, id] { s_.shelf.remove(id); })
                           .accessible(AccessibleRole::button, QStringLiteral("Remove"))
                           .offset(5, -5)
                           .testTag(key + QStringLiteral(".remove")));
    const Node square = zstack({shape(ShapeSpec::roundedRect(8), Fill::solid(whiteAt(0.08))), picture})
                            .frame(tileSide, tileSide)
                            .overlay(strokedShape(ShapeSpec::roundedRect(8), outline)
                                         .testTag(key + QStringLiteral(".outline"))
                                         .padding(inset))
                            .overlay(remove, align::topTrailing);
    // The middle of a long name gives way, so its start and extension show.
    TextStyle nameStyle = textStyle(9);
    nameStyle.elidesInMiddle = true;
    const Node name = text(cappedOutsideText(nativeNames::displayed(item.name)), nameStyle, whiteAt(0.75))
                          .frame(tileWidth, std::nullopt)
                          .testTag(key + QStringLiteral(".name"));

    NotchViewModel* vm = viewModel;
    QPointer<NotchViewModel> weakVm(viewModel);
    return vstack({square, name}, 4)
        // Clicks and hovering also between the parts.
        .background(color(Qt::transparent))
        .scaleEffect(hovering ? 1.04 : 1.0)
        .animation(hoverCurve, hovering)
        .onHover([hover, weakVm](bool on) {
            hover.set(on);
            if (weakVm) weakVm->setPinnedOpen(on);
        })
        // A tile removed under the pointer never hears it leave.
        .onDisappear([hover, weakVm] {
            // Without this test any tile that goes away, such as one scrolled out of the window,
            // would unpin a notch that another tile under the pointer still holds open.
            if (!hover.isOn()) return;
            hover.set(false);
            if (weakVm) weakVm->setPinnedOpen(false);
        })
        .onTap([this, id] { click(id); })
        .onDoubleTap([this, id] { open(id); })
        .contextMenu(menu(id))
        .dragSource({[this, id, vm] { return beginDrag(id, vm); }, dragPreview(thumbnail),
                     [this](Qt::DropAction action) { endDrag(action); }})
        .toolTip(toolTip(item))
        .accessible({.role = AccessibleRole::listItem, .name = nativeNames::displayed(item.name), .selected = selected})
        .id(key)
        .testTag(key);
}

Node ShelfPane::folderTargets(const BuildContext& context) {
    const QStringList folders = s_.settings.get(key::shelfFolderTargets);
    // With no folders set up, an empty node takes the row's place.
    if (folders.isEmpty()) return {};
    std::vector<Node> row{symbol(QStringLiteral("arrow.down.doc"), 9, QFont::Normal, whiteAt(0.4))};
    for (const QString& path : folders) {
        // cleanPath() drops a trailing slash, which would otherwise leave the file name empty:
        // "/data/docs/" gives "docs". The root "/" has no name even so, and its path is shown
        // instead.
        const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
        const QString key = QStringLiteral("shelf.folder.") + path;
        row.push_back(capsuleButton(context, key, text(cappedOutsideText(name.isEmpty() ? path : name), textStyle(9, QFont::Medium)),
                                    {0.08, 0.18}, [this, path] { send(path); })
                          .toolTip(QStringLiteral("Send the selection to ") + path)
                          .id(key));
    }
    // Takes up the free width, so the folders stay at the left.
    row.push_back(spacer(0));
    return hstack(row, 6).padding(QMarginsF(2, 0, 2, 0)).testTag("shelf.folders");
}

// Returns the tiles to build as a half-open range, first included and last not. Suppose a pitch of
// 70, a view 500 wide and a row scrolled by 700: shown is 8 + 1 = 9, first is 10 - 4 = 6 and
// length is 9 + 8 = 17, so tiles 6 to 22 are built if the shelf has that many and the capacity
// allows it.
std::pair<int, int> ShelfPane::tileWindow(const BuildContext& context, int count) {
    constexpr int margin = 4;
    const double pitch = tileWidth + tileSpacing;
    const QRectF view = context.state(QStringLiteral("shelf.row.view")).toRectF();
    // Before the first layout: as many as the widest open notch shows.
    if (view.isEmpty()) return {0, std::min(count, ShelfThumbnails::capacity / 2)};
    // The row's left edge moves left as it scrolls, so its distance from the view's edge is the
    // scrolled amount. Until the row has reported its frame the default makes this 0, and the
    // maximum does the same for a row pulled past its start.
    const double left = context.state(QStringLiteral("shelf.row.left"), view.left()).toDouble();
    const double scrolled = std::max(0.0, view.left() - left);
    // One more than fits, because a scrolled view can cut a tile at both ends: a width of two
    // pitches can touch three tiles.
    const int shown = int(std::ceil(view.width() / pitch)) + 1;
    // The stored frames may come from a longer shelf. With 3 items left and a scroll that points
    // to tile 6, first becomes 2, so the range still holds a tile.
    const int first = std::clamp(int(scrolled / pitch) - margin, 0, std::max(0, count - 1));
    // Never more than the thumbnails kept, or tiles in view would push
    // each other's thumbnails out.
    const int length = std::min(shown + 2 * margin, ShelfThumbnails::capacity - margin);
    return {first, std::min(count, first + length)};
}

// Reads the frames of the last layout through tileWindow() and registers the callbacks that store
// the new ones, so the window follows the scrolling from one build to the next.
Node ShelfPane::view(BuildContext& context, NotchViewModel* viewModel) {
    const auto& items = s_.shelf.items();
    if (items.empty()) return emptyState(viewModel).padding(QMarginsF(0, 8, 0, 0)).testTag("shelf");
    // Only the tiles in view (and a few either side) are built: the rest
    // are gaps of their width, so a long shelf costs what its window shows.
    const auto [first, last] = tileWindow(context, int(items.size()));
    // Covers the skipped tiles and the spacing between them; the stack adds the one beside the
    // gap. With tiles 60 wide and 10 apart, 3 skipped tiles make 3 * 60 + 2 * 10 = 200, and the
    // next tile starts at 210, just where it would with all of them built.
    const auto gap = [](int tiles) {
        return color(Qt::transparent).frame(double(tiles) * tileWidth + double(tiles - 1) * tileSpacing, tileSide);
    };
    std::vector<Node> tiles;
    // A gap of no tiles would come out with a negative width of one spacing, so none is added.
    if (first > 0) tiles.push_back(gap(first));
    for (int i = first; i < last; ++i) tiles.push_back(tile(context, items[size_t(i)], viewModel));
    if (last < int(items.size())) tiles.push_back(gap(int(items.size()) - last));
    // The 4 is the row's padding of 2 on the left and 2 on the right.
    const double rowWidth = double(items.size()) * tileWidth + double(items.size() - 1) * tileSpacing + 4;
    FlexFrame tall;
    tall.maxHeight = infinity;
    // The frame callbacks run after this build, so they hold a copy of the context and not the
    // reference.
    const BuildContext ctx = context;
    const Node row = hstack(tiles, tileSpacing)
                         .padding(QMarginsF(2, 0, 2, 4))
                         .frame(tall)
                         .onFrameChange([ctx](QRectF frame) { ctx.setState(QStringLiteral("shelf.row.left"), frame.left()); });
    FlexFrame narrow;
    // Limits the scroll view to the width of its content, which lets the filling frame around it
    // centre a short row.
    narrow.maxWidth = rowWidth;
    narrow.maxHeight = infinity;
    // A short row sits in the middle; a long one scrolls.
    const Node area = scrollView(row, true)
                          .testTag("shelf.row")
                          .onFrameChange([ctx](QRectF frame) { ctx.setState(QStringLiteral("shelf.row.view"), frame); })
                          .frame(narrow)
                          .frame(filling());
    ShelfManager* shelf = &s_.shelf;
    return vstack({toolbar(context), area, folderTargets(context)}, 6)
        .padding(QMarginsF(0, 8, 0, 0))
        // Another program may have moved or deleted a file while the pane was away.
        .onAppear([shelf] { shelf->forgetVanishedItems(); })
        .testTag("shelf");
}

} // namespace tw
