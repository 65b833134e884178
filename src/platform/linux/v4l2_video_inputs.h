#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

namespace tw {

// Whether the kernel offers a video capture device, read straight from the
// device nodes so that answering it loads no media framework. Follows the
// device folder for nodes coming and going.
class V4l2VideoInputs final : public QObject {
    Q_OBJECT
public:
    explicit V4l2VideoInputs(QString deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);

    bool hasCaptureDevice() const;

signals:
    void changed();

private:
    QStringList nodes() const;

    QString folder_;
    QStringList nodes_;
    QFileSystemWatcher watcher_;
};

// Whether the node at `path` says it captures video. Asking opens the node
// without starting a stream, so no camera light comes on.
bool isVideoCaptureNode(const QString& path);

} // namespace tw
