#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tw::test {

TempHome::TempHome() {
    QDir().mkpath(config());
    QDir().mkpath(state());
    QDir().mkpath(cache());
    QDir().mkpath(data());
    QDir().mkpath(runtime());
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    set("HOME", path());
    set("XDG_CONFIG_HOME", config());
    set("XDG_STATE_HOME", state());
    set("XDG_CACHE_HOME", cache());
    set("XDG_DATA_HOME", data());
    set("XDG_RUNTIME_DIR", runtime());
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value) qputenv(name.constData(), *value);
        else qunsetenv(name.constData());
    }
}

void TempHome::set(const char* name, const QString& value) {
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value.toLocal8Bit());
}

} // namespace tw::test
