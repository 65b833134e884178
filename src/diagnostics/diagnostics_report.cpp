/*
 * Keeps the last built report and formats it as text. refresh() runs the builder, replaces the
 * sections and log lines, stamps the time and then emits changed(). plainText() reads just what is
 * stored, so copying the report does not trigger a build. Before the first refresh() there are no
 * sections and the time is that of construction.
 */
#include "diagnostics/diagnostics_report.h"

#include "core/escaped_controls.h"
#include "platform/main_queue.h"

#include <QLocale>

namespace tw {

namespace {
// The cast drops fractions of a millisecond: 1.2345 s becomes 1234 ms.
QDateTime fromSeconds(Seconds s) { return QDateTime::fromMSecsSinceEpoch(qint64(s * 1000.0)); }
} // namespace

DiagnosticsReport::DiagnosticsReport(Builder build, const Clock& clock, QObject* parent)
    : QObject(parent), build_(std::move(build)), clock_(clock), generated_(fromSeconds(clock.now())) {}

void DiagnosticsReport::refresh() {
    // Calling an empty std::function would throw, so a report without a builder comes out empty
    // instead.
    Content content = build_ ? build_() : Content{};
    sections_ = std::move(content.sections);
    recentLog_ = std::move(content.recentLog);
    generated_ = fromSeconds(clock_.now());
    // Emitted last, so a listener that reads back finds sections, log and time of the same build.
    emit changed();
}

QString DiagnosticsReport::plainText() const {
    QString out = QStringLiteral("Tarnwick diagnostics — ") + generatedText(generated_) + '\n';
    for (const Section& s : sections_) {
        out += "\n## " + s.title + '\n';
        // Track titles, names and paths stay on their row's line.
        for (const Row& r : s.rows) {
            out += "  " + escapedControls(r.label) + ": " + escapedControls(r.verdict.text) + '\n';
            if (r.remedy) out += QStringLiteral("      → ") + escapedControls(*r.remedy) + '\n';
        }
    }
    if (!recentLog_.isEmpty()) {
        out += QStringLiteral("\n## Recent log\n");
        QStringList indented;
        for (const QString& line : recentLog_) indented << "  " + line;
        out += indented.join('\n') + '\n';
    }
    return out;
}

QString DiagnosticsReport::generatedText(const QDateTime& when) {
    return generatedText(when, QLocale());
}

QString DiagnosticsReport::generatedText(const QDateTime& when, const QLocale& locale) {
    // A numeric date with the whole year; a locale whose short date names
    // the month (the C locale) writes it the ISO way.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // "d MMM yyyy" is replaced whole by "yyyy-MM-dd", while "M/d/yy" becomes "M/d/yyyy". The
    // "yyyy" test comes first because replacing "yy" inside "yyyy" would double the year.
    if (date.contains(QLatin1String("MMM"))) date = QStringLiteral("yyyy-MM-dd");
    else if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // Hours and minutes only.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(QLatin1String(":ss"));
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), date) + ", " + locale.toString(local.time(), time);
}

DiagnosticsReport::Row DiagnosticsReport::row(QString label, VerdictKind kind, QString text,
                                              std::optional<QString> remedy) {
    // The id is new on each call, so a row does not keep its id across refreshes.
    return Row{QUuid::createUuid(), std::move(label), Verdict{kind, std::move(text)}, std::move(remedy)};
}

DiagnosticsReport::Section DiagnosticsReport::section(QString title, std::vector<Row> rows) {
    return Section{QUuid::createUuid(), std::move(title), std::move(rows)};
}

} // namespace tw
