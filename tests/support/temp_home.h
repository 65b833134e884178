#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>

namespace tw::test {

// A temporary HOME with its own XDG folders, set in the environment for the
// life of the object and restored afterwards. No test touches the real user's
// files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString config() const { return path() + "/.config"; }
    QString state() const { return path() + "/.local/state"; }
    QString cache() const { return path() + "/.cache"; }
    QString data() const { return path() + "/.local/share"; }
    QString runtime() const { return path() + "/.runtime"; }

private:
    void set(const char* name, const QString& value);
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace tw::test
