#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace tw::test {

// MATE's panel on $DISPLAY, as a MATE session starts it (its default top and
// bottom panels), its settings in a key file of the test's own. With
// `topHides` the top panel hides itself, as "Autohide" in its properties
// sets it.
class MatePanel {
public:
    explicit MatePanel(bool topHides);
    ~MatePanel();
    MatePanel(const MatePanel&) = delete;
    MatePanel& operator=(const MatePanel&) = delete;

    static bool isInstalled();
    bool isRunning() const { return process_ && process_->state() == QProcess::Running; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
};

} // namespace tw::test
