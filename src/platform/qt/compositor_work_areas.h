#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tw {

// What an i3-compatible compositor (sway, i3) leaves its windows on each
// output: the rectangle of every visible workspace, which its bars (waybar
// on the top layer, swaybar, i3bar) have already been taken out of. Read
// over the compositor's IPC socket and read again on its workspace and
// window events; a bar that starts or quits tells nothing by itself, so
// its change is seen with the next of those. In the compositor's layout
// coordinates, which are XWayland's root coordinates.
class CompositorWorkAreas final : public QObject {
    Q_OBJECT
public:
    // `socket` is the IPC socket's path; empty or unreachable, there are no areas.
    explicit CompositorWorkAreas(const QString& socket, QObject* parent = nullptr);
    ~CompositorWorkAreas() override;

    // $SWAYSOCK, else $I3SOCK; empty where neither is set.
    static QString socketFromEnvironment();
    // The visible workspaces' rectangles in a GET_WORKSPACES reply.
    static std::vector<QRect> visibleWorkspaceRects(const QByteArray& json);

    const std::vector<QRect>& areas() const { return areas_; }
    // Whether the compositor has answered at least once.
    bool hasAnswered() const { return answered_; }

signals:
    void changed();

private:
    void connected();
    void send(quint32 type, const QByteArray& payload);
    void flush();
    void ask();
    void readMessages();
    // The compositor went, or spoke another protocol: what it said no longer holds.
    void drop();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    bool connecting_ = false;
    QByteArray outgoing_;
    QByteArray buffer_;
    std::vector<QRect> areas_;
    bool answered_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
};

} // namespace tw
