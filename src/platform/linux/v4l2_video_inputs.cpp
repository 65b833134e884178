#include "platform/linux/v4l2_video_inputs.h"

#include <QFile>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tw {

bool isVideoCaptureNode(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability caps{};
    const bool answered = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    ::close(fd);
    if (!answered) return false;
    // A node of a device with several nodes reports its own abilities apart.
    const quint32 own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return own & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
}

V4l2VideoInputs::V4l2VideoInputs(QString deviceFolder, QObject* parent)
    : QObject(parent), folder_(std::move(deviceFolder)) {
    nodes_ = nodes();
    // The folder changes only when a device comes or goes: no wake-ups otherwise.
    watcher_.addPath(folder_);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        QStringList now = nodes();
        if (now == nodes_) return;
        nodes_ = std::move(now);
        emit changed();
    });
}

QStringList V4l2VideoInputs::nodes() const {
    // Read with the entries' own types: /dev holds hundreds of nodes, and
    // this is asked before the first panel is up.
    QStringList found;
    DIR* folder = ::opendir(QFile::encodeName(folder_).constData());
    if (!folder) return found;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_type != DT_DIR && std::strncmp(entry->d_name, "video", 5) == 0)
            found << QFile::decodeName(entry->d_name);
    ::closedir(folder);
    found.sort();
    return found;
}

bool V4l2VideoInputs::hasCaptureDevice() const {
    for (const QString& name : nodes())
        if (isVideoCaptureNode(folder_ + QLatin1Char('/') + name)) return true;
    return false;
}

} // namespace tw
