#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

struct xcb_connection_t;

namespace tw::test {

// A second client on the test's X server: fakes input through XTest and reads
// back what the server knows about windows.
class X11TestClient {
public:
    // On $DISPLAY, or on the display named (":42").
    explicit X11TestClient(const QString& display = {});
    ~X11TestClient();
    xcb_connection_t* connection() const { return c_; }
    unsigned root() const { return root_; }
    unsigned atom(const char* name) const;

    void moveTo(QPoint p);
    void press(int button);
    void release(int button);
    void click(int button) { press(button), release(button); }
    // Presses and releases the key that types `keysym` (with the key of
    // `heldKeysym` held down, when given), as a keyboard would; false when
    // the keyboard has no such key.
    bool typeKey(unsigned keysym, unsigned heldKeysym = 0);
    void sync();
    // A light desktop, for a black notch to show on in pictures.
    void lightenDesktop();

    // The root window's children, bottom to top.
    std::vector<unsigned> topLevels() const;
    bool overrideRedirect(unsigned window) const;
    // Window geometry in root coordinates.
    QRect geometry(unsigned window) const;
    // The frame of the largest viewable top-level window whose WM_CLASS
    // instance is `instance` ("pcmanfm"); empty when there is none.
    QRect largestWindowOfClass(const QByteArray& instance) const;
    // Rectangles of the window's input or bounding shape, window coordinates.
    std::vector<QRect> shape(unsigned window, bool input) const;
    // Mapped, with every ancestor mapped too.
    bool viewable(unsigned window) const;
    // The root's children, bottom to top.
    std::vector<unsigned> stacking() const;
    // The window manager's `_NET_ACTIVE_WINDOW`, 0 for none.
    unsigned activeWindow() const;
    // Returns once the window manager has handled what was sent to it before
    // (it reads its requests in order and answers this one with a property);
    // false when it did not answer within five seconds.
    bool waitForWindowManager();

private:
    void fake(int type, int detail, QPoint p = {});
    int keycodeOf(unsigned keysym) const;
    xcb_connection_t* c_ = nullptr;
    unsigned root_ = 0;
};

// A drag source as a second client: owns XdndSelection and, when asked,
// answers TARGETS.
class FakeDragSource {
public:
    explicit FakeDragSource(X11TestClient& x);
    // A new drag offering `types`, listed in XdndTypeList or only by TARGETS.
    void begin(const QStringList& types, bool typeList);
    // Answers pending TARGETS requests; call while waiting.
    void serve();

private:
    X11TestClient& x_;
    unsigned window_ = 0;
    std::vector<unsigned> targets_;
};

} // namespace tw::test
