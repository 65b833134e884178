#pragma once

#include "core/option_types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

class MusicManager;

// What the Media page reads of playback and of the browsers' page access.
class MediaStatus : public QObject {
    Q_OBJECT
public:
    // Page access as the help block shows it; `message` is the outcome's text.
    enum class AccessKind { idle, working, succeeded, other };
    struct AccessOutcome {
        AccessKind kind = AccessKind::idle;
        QString message;
    };

    using QObject::QObject;
    // The source the playback owner reads now; none before it chose one.
    virtual std::optional<MediaControllerType> currentSource() const = 0;
    // How this system reads a source that it cannot run as the choice says;
    // none when the source runs as chosen.
    virtual std::optional<QString> sourceNote(MediaControllerType type) const = 0;
    // Why page access cannot be turned on here; none where it can.
    virtual std::optional<QString> pageAccessUnavailable() const = 0;
    virtual AccessOutcome pageAccess() const = 0;
    virtual void enablePageAccess() = 0;
    // The supported browsers that are installed, by name.
    virtual QStringList installedBrowsers() const = 0;

signals:
    void changed();
};

// The playback owner on a system without a script engine: the players and
// browsers reached by script cannot run, so Spotify and the browsers are
// followed through their MPRIS players, and turning on page access fails at
// once.
class ScriptlessMediaStatus final : public MediaStatus {
    Q_OBJECT
public:
    static const QString noScriptsMessage;

    // `music` may be none: then no source is in use.
    explicit ScriptlessMediaStatus(MusicManager* music, QObject* parent = nullptr);
    std::optional<MediaControllerType> currentSource() const override;
    std::optional<QString> sourceNote(MediaControllerType type) const override;
    std::optional<QString> pageAccessUnavailable() const override { return noScriptsMessage; }
    AccessOutcome pageAccess() const override { return outcome_; }
    void enablePageAccess() override;
    QStringList installedBrowsers() const override { return {}; }

private:
    MusicManager* music_;
    AccessOutcome outcome_;
};

} // namespace tw
