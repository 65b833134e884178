/*
 * Follows the owners of the CLIPBOARD selection on a thread of its own and collects what each one
 * offers. begin() opens a Fetch, convert() asks for one target, answered() and chunk() gather its
 * bytes, and stepDone() stores them and lets next() ask for the following target, until finish()
 * or fail() hands over the offer. At most one target is under way at a time. The two threads meet
 * in Shared, under its mutex, and in callbacks posted to the main queue; the handler and the
 * change count stay on the main thread.
 */
#include "platform/x11/x11_clipboard.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QMimeData>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace tw {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Text targets, best first; STRING is Latin-1, the others UTF-8.
const QStringList textTargets{QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                              QStringLiteral("text/plain"), QStringLiteral("STRING")};
const QString uriListTarget = QStringLiteral("text/uri-list");
const QString pngTarget = QStringLiteral("image/png");
// Offered with the history's copy-backs only: what carries it is not read.
const QString copyBackTarget = QStringLiteral("application/x-tarnwick-copy-back");

// Read in pieces of this many 32-bit units.
constexpr uint32_t propertyChunk = 1u << 20;

QString decodeText(const QString& target, QByteArray bytes) {
    // Some owners end the text with the C terminator.
    if (bytes.endsWith('\0')) bytes.chop(1);
    // The byte 0xE9 alone is an e with an acute accent in Latin-1 but malformed UTF-8, so the
    // target has to decide.
    return target == QLatin1String("STRING") ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

// next() asks this to see whether files were copied; a list of web addresses alone does not keep
// an image from being read.
bool anyLocalFile(const QList<QUrl>& urls) {
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace

// Written by watch() on the main thread and read by begin() on the reader's. While `wanted` is
// false, new owners are counted but their contents are not requested.
struct X11Clipboard::Shared {
    std::mutex mutex;
    bool wanted = false;
    QStringList formats;
};

// The constructor starts the thread as its last step, so a joinable thread means that the whole
// setup succeeded. From then until the join in the destructor the connection and `fetch_` belong
// to that thread, which is why they need no lock.
class X11Clipboard::Reader {
public:
    using Seen = std::function<void(qint64 change)>;
    using Offered = std::function<void(ClipboardOffer offer)>;

    Reader(const QString& displayName, Options options, std::shared_ptr<Shared> shared, Seen seen, Offered offered);
    ~Reader();
    bool isRunning() const { return thread_.joinable(); }

private:
    // Tells stepDone() which part of the offer the bytes of a step go into.
    enum class Role { targets, data, urls, copiedFiles, text, image };
    struct Step {
        Role role;
        QString target;
        xcb_atom_t atom = XCB_NONE;
    };
    // One offer being read. `fetch_` holds a value exactly while that goes on; abandon() ends it.
    struct Fetch {
        qint64 change = 0;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        // A requestor window for this offer only, so a late answer to an
        // abandoned one can never land in the next.
        xcb_window_t window = XCB_NONE;
        ClipboardOffer offer;
        QStringList wanted;
        // Target names with their atoms. Sorted by name, so the owner's own order is kept in
        // `offer.formats` instead.
        std::map<QString, xcb_atom_t> offered;
        std::deque<Step> steps;
        Step current{Role::targets, {}};
        // True between the INCR announcement and the empty piece that ends the transfer; `buffer`
        // grows meanwhile.
        bool incremental = false;
        QByteArray buffer;
        // Set once the image question is settled, so that next() puts it only once for each offer.
        bool imagePlanned = false;
        // Applies to the current step, not the whole offer, and moves on with each piece that
        // arrives.
        SteadyClock::time_point deadline;
    };
    // `ok` stays false when the server gave no reply and when the value went over the limit; in
    // the second case `fetch_` is gone as well.
    struct Property {
        bool ok = false;
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
    };

    void run();
    void handle(const xcb_generic_event_t* event);
    void begin(xcb_window_t owner, xcb_timestamp_t time);
    void abandon();
    void convert(const Step& step);
    void answered(const xcb_selection_notify_event_t* event);
    void chunk(const xcb_property_notify_event_t* event);
    void stepDone(const std::optional<QByteArray>& bytes);
    void planFromTargets(const QByteArray& atoms);
    void next();
    void finish();
    void fail(const QString& why);
    bool overLimit(qint64 bytes);
    Property readProperty(xcb_window_t window);
    void nameAtoms(const std::vector<xcb_atom_t>& atoms);
    void refreshDeadline();

    Options options_;
    std::shared_ptr<Shared> shared_;
    Seen seen_;
    Offered offered_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t watchWindow_ = XCB_NONE;
    // The server assigns extension event numbers at run time, so this has to be asked for on each
    // connection.
    uint8_t xfixesEvent_ = 0;
    xcb_atom_t clipboard_ = XCB_NONE, targets_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
    // Kept from one offer to the next: an atom keeps its name as long as the server runs. An empty
    // name records that the lookup failed.
    std::map<xcb_atom_t, QString> names_;
    qint64 change_ = 0;
    std::optional<Fetch> fetch_;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

X11Clipboard::Reader::Reader(const QString& displayName, Options options, std::shared_ptr<Shared> shared, Seen seen,
                             Offered offered)
    : options_(options), shared_(std::move(shared)), seen_(std::move(seen)), offered_(std::move(offered)) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    c_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // This and the later early returns leave the thread unstarted; the destructor still closes
    // what was opened.
    if (!c_ || xcb_connection_has_error(c_)) return;
    // Asked together: each answer waited for alone is a round trip before the first panel.
    xcb_prefetch_extension_data(c_, &xcb_xfixes_id);
    const std::vector<unsigned> atoms = internAtoms(c_, {"CLIPBOARD", "TARGETS", "INCR", "TARNWICK_CLIPBOARD"});
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    xfixesEvent_ = ext->first_event;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Moves to the screen the display name asks for: with ":0.1" the number is 1 and the iterator
    // advances once.
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    if (!it.data) return;
    root_ = it.data->root;
    clipboard_ = atoms[0];
    targets_ = atoms[1];
    incr_ = atoms[2];
    property_ = atoms[3];
    if (!clipboard_ || !targets_ || !incr_ || !property_) return;

    // Answered together with the last request below.
    const auto version = xcb_xfixes_query_version(c_, 1, 0);
    // Never mapped; it exists to receive the XFixes events about the selection.
    watchWindow_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, watchWindow_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c_, watchWindow_, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Once this answers, the server tells us of every new owner.
    const auto synced = xcb_get_input_focus(c_);
    // Requests are handled in order, so the second answer shows that the event selection before it
    // has taken effect.
    xcbReply(c_, xcb_xfixes_query_version_reply, version);
    xcbReply(c_, xcb_get_input_focus_reply, synced);
    // Lets the destructor wake the thread out of poll(), which has no time limit while nothing is
    // being read.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return;
    thread_ = std::thread([this] { run(); });
}

X11Clipboard::Reader::~Reader() {
    if (thread_.joinable()) {
        // Set before the write: woken first, the thread could find the flag still false and go
        // back to sleep. The descriptors are closed only after the join, since poll() uses them
        // until then.
        stopping_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    if (c_) xcb_disconnect(c_);
}

void X11Clipboard::Reader::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_, POLLIN, 0}};
    while (!stopping_) {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) handle(event.get());
        // Tested after the queue is empty, so that events which arrived before the break are still
        // handled. A read under way ends in an offer that names the failure.
        if (xcb_connection_has_error(c_)) {
            if (fetch_) fail(QStringLiteral("the connection to the X server broke"));
            return;
        }
        if (fetch_ && SteadyClock::now() >= fetch_->deadline) {
            fail(QStringLiteral("the owner did not send \"%1\" within %2 s")
                     .arg(fetch_->current.target)
                     .arg(options_.readTimeout));
        }
        // Sends the requests made by the handlers above; their answers are what poll() waits for.
        xcb_flush(c_);
        int timeout = -1;
        if (fetch_) {
            // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin until
            // the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(fetch_->deadline - SteadyClock::now());
            // A wait cut at a minute does no harm, because the loop works out the rest again.
            timeout = int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            // Reading resets the counter; otherwise poll() would return at once from then on.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        }
    }
    // A requested stop drops the unfinished offer without reporting a failure.
    abandon();
}

void X11Clipboard::Reader::handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client. Selection owners answer that way, so
    // SelectionNotify, number 31, arrives as 159 and must be masked back to 31.
    const uint8_t type = event->response_type & 0x7f;
    if (type == uint8_t(xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)) {
        const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (e->selection != clipboard_) return;
        if (e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) begin(e->owner, e->selection_timestamp);
        // The owner went away: nothing more will come from it.
        else abandon();
    } else if (type == XCB_SELECTION_NOTIFY) {
        answered(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
        chunk(reinterpret_cast<const xcb_property_notify_event_t*>(event));
    }
}

void X11Clipboard::Reader::begin(xcb_window_t owner, xcb_timestamp_t time) {
    // A new owner replaces whatever was being read.
    abandon();
    // Counted before the tests below, so the change count also moves when the clipboard is emptied
    // or nobody is watching.
    seen_(++change_);
    if (owner == XCB_NONE) return;
    QStringList formats;
    {
        std::lock_guard lock(shared_->mutex);
        // The formats are copied under the lock, so a later watch() changes the next offer and not
        // the one being read.
        if (!shared_->wanted) return;
        formats = shared_->formats;
    }
    Fetch& fetch = fetch_.emplace();
    fetch.change = change_;
    // Each conversion for this offer carries the time its owner took the selection, which ties the
    // requests to that ownership.
    fetch.time = time;
    fetch.offer.change = change_;
    fetch.wanted = std::move(formats);
    fetch.window = xcb_generate_id(c_);
    // Without this mask the server would not report the property changes that chunk() waits for.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, fetch.window, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    convert({Role::targets, QStringLiteral("TARGETS"), targets_});
}

// Ends the read without handing over an offer. Callers need not check first, as it does nothing
// when no read is under way.
void X11Clipboard::Reader::abandon() {
    if (!fetch_) return;
    xcb_destroy_window(c_, fetch_->window);
    fetch_.reset();
}

void X11Clipboard::Reader::refreshDeadline() {
    fetch_->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                std::chrono::duration<double>(options_.readTimeout));
}

// Clears what the previous target left behind. The same property serves one target after another,
// which works because the next is requested only when the last is done.
void X11Clipboard::Reader::convert(const Step& step) {
    fetch_->current = step;
    fetch_->incremental = false;
    fetch_->buffer.clear();
    refreshDeadline();
    xcb_convert_selection(c_, fetch_->window, clipboard_, step.atom, property_, fetch_->time);
}

X11Clipboard::Reader::Property X11Clipboard::Reader::readProperty(xcb_window_t window) {
    Property property;
    uint32_t offset = 0;
    for (;;) {
        // Deleted with the last piece, which also tells an INCR owner to go on.
        auto cookie = xcb_get_property(c_, 1, window, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, propertyChunk);
        const auto reply = xcbReply(c_, xcb_get_property_reply, cookie);
        // `ok` is still false here, whatever was read before.
        if (!reply) return property;
        property.type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        property.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        const uint32_t after = reply->bytes_after;
        if (after == 0) break;
        // Judged by what is still to come, before it is fetched. overLimit() ends the fetch, so
        // callers must look at `fetch_` before they use it again.
        if (overLimit(property.bytes.size() + after)) return property;
        // Offsets count 32-bit units: a full piece of 4194304 bytes moves the offset by 1048576.
        offset += uint32_t(length) / 4;
    }
    property.ok = true;
    return property;
}

// A size equal to the limit still passes. When this returns true, fail() has already reset
// `fetch_`.
bool X11Clipboard::Reader::overLimit(qint64 bytes) {
    if (bytes <= options_.maxBytes) return false;
    fail(QStringLiteral("the owner's \"%1\" is over %2 bytes").arg(fetch_->current.target).arg(options_.maxBytes));
    return true;
}

void X11Clipboard::Reader::answered(const xcb_selection_notify_event_t* event) {
    // Answers meant for the window of an abandoned fetch are dropped here.
    if (!fetch_ || event->requestor != fetch_->window || event->selection != clipboard_) return;
    if (fetch_->incremental) return;
    // The owner could not supply this target. The step is left empty and the remaining ones go on.
    if (event->property == XCB_NONE) return stepDone(std::nullopt);
    Property property = readProperty(fetch_->window);
    if (!fetch_) return; // over the limit
    if (!property.ok) return stepDone(std::nullopt);
    if (property.type == incr_) {
        // The pieces follow, each as a new value of the property.
        fetch_->incremental = true;
        // readProperty() has just deleted the announcement, which is the owner's signal to begin,
        // so its time starts here.
        refreshDeadline();
        return;
    }
    stepDone(property.bytes);
}

void X11Clipboard::Reader::chunk(const xcb_property_notify_event_t* event) {
    // Our own reads delete the property and cause events too; only a new value is a piece.
    if (!fetch_ || !fetch_->incremental || event->window != fetch_->window || event->atom != property_ ||
        event->state != XCB_PROPERTY_NEW_VALUE)
        return;
    Property piece = readProperty(fetch_->window);
    if (!fetch_) return;
    if (!piece.ok) return fail(QStringLiteral("the owner's \"%1\" stopped arriving").arg(fetch_->current.target));
    // An empty value is how an INCR transfer ends.
    if (piece.bytes.isEmpty()) {
        fetch_->incremental = false;
        return stepDone(std::move(fetch_->buffer));
    }
    // Checked before the piece is added, so the buffer does not grow past the limit.
    if (overLimit(fetch_->buffer.size() + piece.bytes.size())) return;
    fetch_->buffer.append(piece.bytes);
    // A slow transfer may last longer than the timeout in total, as long as no single piece does.
    refreshDeadline();
}

// Receives no value when the owner refused the target; the matching part of the offer then keeps
// its default.
void X11Clipboard::Reader::stepDone(const std::optional<QByteArray>& bytes) {
    ClipboardOffer& offer = fetch_->offer;
    const Step step = fetch_->current;
    switch (step.role) {
    case Role::targets:
        // If TARGETS itself is refused, no steps are planned and next() finishes with an offer
        // that has no formats.
        if (bytes) planFromTargets(*bytes);
        break;
    case Role::data:
        if (bytes) offer.data.insert(step.target, *bytes);
        break;
    case Role::urls:
        if (bytes) offer.urls = urlsFromUriList(*bytes);
        break;
    case Role::copiedFiles:
        if (bytes) {
            CopiedFiles files = copiedFilesFrom(*bytes);
            // The uri-list is read first and wins if it named anything; the cut mark comes from
            // this list either way.
            if (offer.urls.isEmpty()) offer.urls = std::move(files.urls);
            offer.cut = files.cut;
        }
        break;
    case Role::text:
        if (bytes) offer.text = decodeText(step.target, *bytes);
        break;
    case Role::image:
        if (bytes) offer.image = ClipboardImage::fromEncoded(*bytes, step.target);
        break;
    }
    // May end the fetch, and `offer` refers into it, so nothing may use that reference afterwards.
    next();
}

void X11Clipboard::Reader::planFromTargets(const QByteArray& list) {
    // Whole atoms only: 14 bytes give three, and the last two bytes are ignored.
    std::vector<xcb_atom_t> atoms(size_t(list.size()) / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), list.constData(), atoms.size() * sizeof(xcb_atom_t));
    nameAtoms(atoms);
    Fetch& fetch = *fetch_;
    for (xcb_atom_t atom : atoms) {
        const QString name = names_[atom];
        // Skips atoms without a name and names listed twice, so each format appears once.
        if (name.isEmpty() || fetch.offered.count(name)) continue;
        fetch.offered[name] = atom;
        fetch.offer.formats.append(name);
    }
    // Our own copy-back: its contents are an entry the history holds.
    if (fetch.offered.count(copyBackTarget)) {
        // With no steps and the image settled, next() finishes at once. The offer still reaches
        // offered(), which counts the change and drops it.
        fetch.imagePlanned = true;
        return;
    }
    // The steps run in the order they are added here. A wanted format may be read twice, once as
    // data and once as the text.
    for (const QString& format : fetch.wanted)
        if (auto it = fetch.offered.find(format); it != fetch.offered.end())
            fetch.steps.push_back({Role::data, format, it->second});
    // A file manager's copy names its files in a uri-list or in GNOME's or
    // MATE's list, whose first line tells a cut.
    if (auto it = fetch.offered.find(uriListTarget); it != fetch.offered.end())
        fetch.steps.push_back({Role::urls, uriListTarget, it->second});
    for (const QString& format : {copiedFilesFormat, mateCopiedFilesFormat}) {
        if (auto copied = fetch.offered.find(format); copied != fetch.offered.end()) {
            fetch.steps.push_back({Role::copiedFiles, format, copied->second});
            break;
        }
    }
    // One text is enough: an owner with both STRING and UTF8_STRING is asked for UTF8_STRING,
    // which stands earlier in the list.
    for (const QString& target : textTargets) {
        if (auto it = fetch.offered.find(target); it != fetch.offered.end()) {
            fetch.steps.push_back({Role::text, target, it->second});
            break;
        }
    }
}

// Sends the questions for all unknown atoms before reading an answer, so twenty new names cost
// about one round trip instead of twenty.
void X11Clipboard::Reader::nameAtoms(const std::vector<xcb_atom_t>& atoms) {
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (xcb_atom_t atom : atoms)
        if (atom != XCB_NONE && !names_.count(atom)) asked.emplace_back(atom, xcb_get_atom_name(c_, atom));
    for (const auto& [atom, cookie] : asked) {
        const auto reply = xcbReply(c_, xcb_get_atom_name_reply, cookie);
        // A failed lookup is stored too, so the atom is not asked about again with the next offer.
        names_[atom] =
            reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                  : QString();
    }
}

void X11Clipboard::Reader::next() {
    Fetch& fetch = *fetch_;
    // Reached only when the planned steps have run out, because the choice depends on the text and
    // files they brought.
    if (fetch.steps.empty() && !fetch.imagePlanned) {
        fetch.imagePlanned = true;
        // Only what a history would take: images come after files and texts.
        const bool anyText = fetch.offer.text && !fetch.offer.text->trimmed().isEmpty();
        if (!anyText && !anyLocalFile(fetch.offer.urls)) {
            auto image = fetch.offered.find(pngTarget);
            // Without PNG the first image type by name is taken: image/bmp before image/jpeg.
            if (image == fetch.offered.end())
                image = std::find_if(fetch.offered.begin(), fetch.offered.end(), [](const auto& entry) {
                    return entry.first.startsWith(QLatin1String("image/"));
                });
            if (image != fetch.offered.end()) fetch.steps.push_back({Role::image, image->first, image->second});
        }
    }
    if (fetch.steps.empty()) return finish();
    const Step step = fetch.steps.front();
    fetch.steps.pop_front();
    convert(step);
}

void X11Clipboard::Reader::finish() {
    // Moved out first, since abandon() destroys the fetch that holds it.
    ClipboardOffer offer = std::move(fetch_->offer);
    abandon();
    offered_(std::move(offer));
}

// Whatever was read so far is dropped; the offer carries just the change number and the reason.
void X11Clipboard::Reader::fail(const QString& why) {
    ClipboardOffer offer;
    offer.change = fetch_->change;
    offer.failure = why;
    abandon();
    offered_(std::move(offer));
}

X11Clipboard::X11Clipboard(MainQueue& queue, const QString& displayName, Options options)
    : shared_(std::make_shared<Shared>()) {
    MainQueue* q = &queue;
    // Guarded here, on the main thread: the reader's thread only copies them.
    auto seenHere = lifetime_.guard([this](qint64 change) { seen(change); });
    auto offeredHere = lifetime_.guard([this](const ClipboardOffer& offer) { offered(offer); });
    // Made last, as its thread may call back at once. Both callbacks run on that thread and do no
    // more than post to the queue.
    reader_ = std::make_unique<Reader>(
        displayName, options, shared_,
        [q, seenHere](qint64 change) { q->post([seenHere, change] { seenHere(change); }); },
        [q, offeredHere](ClipboardOffer offer) {
            q->post([offeredHere, offer = std::move(offer)] { offeredHere(offer); });
        });
}

X11Clipboard::~X11Clipboard() {
    // Ended before the reader is joined, so that calls still waiting in the queue do not reach
    // this object.
    lifetime_.end();
    reader_.reset();
}

bool X11Clipboard::isAvailable() const { return reader_->isRunning(); }

// An offer brings its change number again after the change itself was posted; the maximum keeps
// the count from going back.
void X11Clipboard::seen(qint64 change) { count_ = std::max(count_, change); }

void X11Clipboard::offered(const ClipboardOffer& offer) {
    seen(offer.change);
    if (offer.formats.contains(copyBackTarget)) return;
    if (handler_) handler_(offer);
}

// Takes effect with the next owner; what is on the clipboard now is not read. An empty handler
// turns reading off.
void X11Clipboard::watch(QStringList dataFormats, OfferHandler handler) {
    handler_ = std::move(handler);
    std::lock_guard lock(shared_->mutex);
    shared_->wanted = bool(handler_);
    shared_->formats = std::move(dataFormats);
}

bool X11Clipboard::write(std::unique_ptr<QMimeData> data, Write kind) {
    if (kind == Write::copyBack) data->setData(copyBackTarget, QByteArrayLiteral("1"));
    // The clipboard takes ownership of the data, hence the release().
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    // Qt only warns when the server refused: ask who owns it now.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Without an X11 connection there is no owner to ask about, and the write counts as done.
    if (!c) return true;
    const auto owner = xcbReply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, internAtom(c, "CLIPBOARD")));
    if (!owner) return false;
    // Windows of Qt's connection carry its resource id base.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // With base 0x2c00000 and mask 0x1fffff, window 0x2c00007 reduces to the base and is ours;
    // 0x3000004 reduces to 0x3000000 and belongs to another client.
    return owner->owner != XCB_NONE && (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace tw
