#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace tw {

// A program to open for one purpose: the desktop's default handler of
// `contentType` where one is set, else the first installed of `candidates`,
// those of the running desktop first.
struct ProgramChoice {
    struct Candidate {
        // A desktop-file id without ".desktop".
        QString desktopId;
        // The desktops it belongs to, as XDG_CURRENT_DESKTOP names them;
        // empty for any.
        QStringList desktops;
    };
    // "the power settings": how a failure names what was wanted.
    QString purpose;
    QString contentType;
    std::vector<Candidate> candidates;

    // The ids in the order they are tried under `currentDesktops` (as
    // XDG_CURRENT_DESKTOP lists them, any case).
    QStringList desktopIdsFor(const QStringList& currentDesktops) const;
};

// What came of asking the desktop.
struct OpenResult {
    enum class Kind { opened, noProgram, failed };
    Kind kind = Kind::opened;
    // GLib's reason, where it gave one.
    QString reason;

    bool opened() const { return kind == Kind::opened; }
};

// Hands addresses and applications to the desktop.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Opens the address with the desktop's handler for its scheme, a local
    // file with the one for its type.
    virtual OpenResult openUrl(const QUrl& url) = 0;
    virtual OpenResult launch(const ProgramChoice& choice) = 0;
};

// XDG_CURRENT_DESKTOP's names, in its order.
QStringList currentDesktops();

} // namespace tw
