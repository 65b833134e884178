#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tw {

class Clock;

// What the application can find out about its own state, as sections of
// rows with a verdict each. Built on request; reading it changes nothing.
class DiagnosticsReport : public QObject {
    Q_OBJECT
public:
    enum class VerdictKind { good, missing, unknown };
    struct Verdict {
        VerdictKind kind = VerdictKind::unknown;
        QString text;
    };
    struct Row {
        QUuid id;
        QString label;
        Verdict verdict;
        std::optional<QString> remedy;
    };
    struct Section {
        QUuid id;
        QString title;
        std::vector<Row> rows;
    };
    // One build of the report: the sections and the log's tail, oldest first.
    struct Content {
        std::vector<Section> sections;
        QStringList recentLog;
    };
    using Builder = std::function<Content()>;

    DiagnosticsReport(Builder build, const Clock& clock, QObject* parent = nullptr);

    const std::vector<Section>& sections() const { return sections_; }
    QDateTime generated() const { return generated_; }
    const QStringList& recentLog() const { return recentLog_; }

    // Rebuilds everything; main thread.
    void refresh();
    // The report as copyable text: a title line with the time of the last
    // build, each section after an empty line, a row per line with its
    // remedy under it, then the recent log.
    QString plainText() const;
    // `generated` as the title line shows it: the locale's numeric date with
    // the whole year, and its short time ("3/14/2025, 9:41 AM").
    static QString generatedText(const QDateTime& when);
    static QString generatedText(const QDateTime& when, const QLocale& locale);

    static Row row(QString label, VerdictKind kind, QString text,
                   std::optional<QString> remedy = std::nullopt);
    static Section section(QString title, std::vector<Row> rows);

signals:
    void changed();

private:
    Builder build_;
    const Clock& clock_;
    std::vector<Section> sections_;
    QStringList recentLog_;
    QDateTime generated_;
};

} // namespace tw
