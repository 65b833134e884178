#include "support/temp_home.h"

#include "core/diagnostic_log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <ftw.h>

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
    // The process's log follows the home, so what a test logs never reaches
    // the user's log.
    DiagnosticLog::useFile(DiagnosticLog::standardPath());
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value) qputenv(name.constData(), *value);
        else qunsetenv(name.constData());
    }
    // Back to the log of the home in force again; this waits for the lines
    // still on their way here, which would make the log's folder again once
    // the home is gone.
    DiagnosticLog::useFile(DiagnosticLog::standardPath());
    // Removed here by its bytes: Qt's own removal passes over names that are
    // not UTF-8 and would leave the folder behind.
    const auto removeOne = [](const char* entry, const struct stat*, int, struct FTW*) { return std::remove(entry); };
    ::nftw(QFile::encodeName(path()).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

void TempHome::set(const char* name, const QString& value) {
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value.toLocal8Bit());
}

} // namespace tw::test
