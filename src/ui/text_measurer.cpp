#include "ui/text_measurer.h"

#include "ui/text_line.h"

#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace tw::ui {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// The grapheme boundaries of `text`, 0 and its length included.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> at{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) at.push_back(finder.position());
    if (at.back() != text.size()) at.push_back(text.size());
    return at;
}

qsizetype previousBoundary(const QString& text, qsizetype position) {
    if (position <= 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return std::max<qsizetype>(0, finder.toPreviousBoundary());
}

// How many code units at the end of `text` (whole graphemes) fit `width`.
qsizetype fittingTail(const TextMeasurer& m, const QString& text, const TextStyle& style, double width) {
    const auto at = graphemeBoundaries(text);
    size_t lo = at.size() - 1, hi = 0; // indices into `at`: the tail starts at at[i]
    // The smallest start whose tail fits.
    size_t best = at.size() - 1;
    while (hi <= lo) {
        const size_t mid = (hi + lo) / 2;
        if (m.width(text.mid(at[mid]), style) <= width) {
            best = mid;
            if (mid == 0) break;
            lo = mid - 1;
        } else {
            hi = mid + 1;
        }
    }
    return text.size() - at[best];
}

} // namespace

QFont fontFor(const TextStyle& style) {
    QFont f = QGuiApplication::font();
    if (style.monospaced) f = QFont(QStringLiteral("monospace"));
    f.setPixelSize(std::max(1, int(std::lround(style.size))));
    f.setWeight(style.weight);
    return f;
}

namespace {
struct Faces {
    QFont appFont;
    int generation = 0;
    std::vector<std::unique_ptr<TextFace>> faces;
    std::vector<TextStyle> styles;
};
Faces& faces() {
    static Faces& f = *new Faces; // outlives the application, like Qt's own font data
    return f;
}
void refreshFaces() {
    Faces& f = faces();
    const QFont app = QGuiApplication::font();
    if (app == f.appFont && f.generation > 0) return;
    f.appFont = app;
    ++f.generation;
    f.faces.clear();
    f.styles.clear();
}
} // namespace

const TextFace& textFace(const TextStyle& style) {
    refreshFaces();
    Faces& f = faces();
    // What shapes the glyphs; wrapping, limits and strike-through are the
    // caller's business (a strike-through is drawn over the glyphs).
    TextStyle key;
    key.size = style.size;
    key.weight = style.weight;
    key.monospaced = style.monospaced;
    for (size_t i = 0; i < f.styles.size(); ++i)
        if (f.styles[i] == key) return *f.faces[i];
    const QFont font = fontFor(key);
    const QFontMetricsF metrics(font);
    f.styles.push_back(key);
    f.faces.push_back(std::make_unique<TextFace>(
        TextFace{font, metrics, QtTextMeasurer::digitCell(font), std::ceil(metrics.height()), int(f.faces.size())}));
    return *f.faces.back();
}

int textFaceGeneration() {
    refreshFaces();
    return faces().generation;
}

qsizetype TextMeasurer::fittingLength(const QString& text, const TextStyle& style, double w) const {
    if (text.isEmpty() || !(w >= 0)) return 0;
    if (width(text, style) <= w) return text.size();
    const auto at = graphemeBoundaries(text);
    size_t lo = 0, hi = at.size() - 1; // at[lo] fits, at[hi] does not
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (width(text.left(at[mid]), style) <= w) lo = mid; else hi = mid;
    }
    return at[lo];
}

QString TextMeasurer::elided(const QString& text, const TextStyle& style, double w) const {
    if (width(text, style) <= w) return text;
    const double mark = width(ellipsis, style);
    if (mark > w) return {};
    qsizetype n = fittingLength(text, style, w - mark);
    QString candidate = text.left(n).trimmed() + ellipsis;
    // Shaping across the join can make the pair a little wider than its parts.
    while (n > 0 && width(candidate, style) > w) {
        n = previousBoundary(text, n);
        candidate = text.left(n).trimmed() + ellipsis;
    }
    return width(candidate, style) <= w ? candidate : QString();
}

QString TextMeasurer::elidedInMiddle(const QString& text, const TextStyle& style, double w) const {
    if (width(text, style) <= w) return text;
    const double mark = width(ellipsis, style);
    if (mark > w) return {};
    const double room = w - mark;
    const qsizetype head = fittingLength(text, style, room / 2);
    const QString rest = text.mid(head);
    const qsizetype tail = fittingTail(*this, rest, style, room - width(text.left(head), style));
    return text.left(head) + ellipsis + rest.right(tail);
}

std::vector<QString> TextMeasurer::wrapped(const QString& text, const TextStyle& style, double w) const {
    std::vector<QString> lines;
    // Lines past the limit are not made; one more says that text was left over.
    const auto full = [&] { return style.lineLimit > 0 && int(lines.size()) > style.lineLimit; };
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (full()) break;
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (width(candidate, style) <= w) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines.push_back(line);
                line.clear();
                if (full()) break;
            }
            // A word wider than a line of its own (an address, a path) goes
            // on over the next lines, broken between graphemes.
            QString rest = word;
            while (width(rest, style) > w) {
                qsizetype n = fittingLength(rest, style, w);
                if (n == 0) n = graphemeBoundaries(rest).at(1); // at least one grapheme a line
                lines.push_back(rest.left(n));
                rest = rest.mid(n);
                if (full() || rest.isEmpty()) break;
            }
            if (full()) break;
            line = rest;
        }
        if (!full()) lines.push_back(line);
    }
    if (style.lineLimit > 0 && int(lines.size()) > style.lineLimit) {
        lines.resize(style.lineLimit);
        // Mark the cut: the last kept line always ends in an ellipsis.
        QString& last = lines.back();
        last = width(last + ellipsis, style) <= w ? last + ellipsis : elided(last + QLatin1Char(' ') + ellipsis + ellipsis, style, w);
    }
    return lines;
}

// What a measurer keeps: answers by text, face and width, until there are
// too many of them, then forgotten at once (a view shows a few hundred texts).
struct QtTextMeasurer::Caches {
    struct Key {
        QString text;
        int face;
        double width;
        int lineLimit;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed = 0) {
        return qHashMulti(seed, k.text, k.face, k.width, k.lineLimit);
    }
    static constexpr qsizetype limit = 4096;

    int generation = 0;
    QHash<Key, double> widths;
    QHash<Key, qsizetype> fits;
    QHash<Key, QString> elided, middle;
    QHash<Key, std::vector<QString>> wrapped;
    // Set while a wrap runs: its trial lines are not worth keeping.
    bool trial = false;

    // The face's index, digits in cells told apart.
    int face(const TextStyle& style) {
        const int now = textFaceGeneration();
        if (now != generation) {
            // The desktop's font changed: everything measured goes.
            generation = now;
            widths.clear();
            fits.clear();
            elided.clear();
            middle.clear();
            wrapped.clear();
        }
        return textFace(style).index * 2 + (style.monospacedDigits ? 1 : 0);
    }
    template <typename V> static void keep(QHash<Key, V>& cache, Key key, V value) {
        if (cache.size() >= limit) cache.clear();
        cache.insert(std::move(key), std::move(value));
    }
    // The answer kept for `key`, else `compute`'s, kept.
    template <typename V, typename Fn> V remembered(QHash<Key, V>& cache, Key key, Fn&& compute) {
        if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
        V value = compute();
        keep(cache, std::move(key), value);
        return value;
    }
};

QtTextMeasurer::QtTextMeasurer() : caches_(std::make_unique<Caches>()) {}
QtTextMeasurer::~QtTextMeasurer() = default;

std::shared_ptr<QtTextMeasurer> QtTextMeasurer::shared() {
    // Kept past the application's end: its fonts must not outlive Qt's font data.
    static const auto& one = *new std::shared_ptr<QtTextMeasurer>(std::make_shared<QtTextMeasurer>());
    return one;
}

double QtTextMeasurer::digitCell(const QFont& font) {
    const QFontMetricsF m(font);
    double cell = 0;
    for (char c = '0'; c <= '9'; ++c) cell = std::max(cell, m.horizontalAdvance(QLatin1Char(c)));
    return cell;
}

double QtTextMeasurer::width(const QString& text, const TextStyle& style) const {
    Caches& c = *caches_;
    const int f = c.face(style);
    Caches::Key key{text, f, 0, 0};
    if (auto it = c.widths.constFind(key); it != c.widths.constEnd()) return *it;
    const TextFace& face = textFace(style);
    // As wide as the painter draws it.
    const double w = needsOwnLayout(text, style.monospacedDigits) ? layOutLine(text, face, style.monospacedDigits).width
                                                                  : face.metrics.horizontalAdvance(text);
    if (!c.trial) Caches::keep(c.widths, std::move(key), w);
    return w;
}

double QtTextMeasurer::lineHeight(const TextStyle& style) const { return textFace(style).lineHeight; }

qsizetype QtTextMeasurer::fittingLength(const QString& text, const TextStyle& style, double w) const {
    // Digits in cells, emoji and right-to-left text are measured piece by piece.
    if (text.isRightToLeft() || needsOwnLayout(text, style.monospacedDigits))
        return TextMeasurer::fittingLength(text, style, w);
    if (text.isEmpty() || !(w >= 0)) return 0;
    Caches& c = *caches_;
    const int f = c.face(style);
    Caches::Key key{text, f, w, 0};
    if (auto it = c.fits.constFind(key); it != c.fits.constEnd()) return *it;
    qsizetype n = text.size();
    if (width(text, style) > w) {
        // Shaped once; the cut is read off the glyph advances.
        QTextLayout layout(text, textFace(style).font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e7);
        layout.endLayout();
        int at = line.xToCursor(w, QTextLine::CursorBetweenCharacters);
        while (at > 0 && line.cursorToX(at) > w + 1e-6) at = layout.previousCursorPosition(at);
        n = at;
    }
    Caches::keep(c.fits, std::move(key), n);
    return n;
}

QString QtTextMeasurer::elided(const QString& text, const TextStyle& style, double w) const {
    return caches_->remembered(caches_->elided, {text, caches_->face(style), w, 0},
                               [&] { return TextMeasurer::elided(text, style, w); });
}

QString QtTextMeasurer::elidedInMiddle(const QString& text, const TextStyle& style, double w) const {
    return caches_->remembered(caches_->middle, {text, caches_->face(style), w, 0},
                               [&] { return TextMeasurer::elidedInMiddle(text, style, w); });
}

std::vector<QString> QtTextMeasurer::wrapped(const QString& text, const TextStyle& style, double w) const {
    return caches_->remembered(caches_->wrapped, {text, caches_->face(style), w, style.lineLimit}, [&] {
        // Its trial lines are not worth keeping.
        caches_->trial = true;
        std::vector<QString> lines = TextMeasurer::wrapped(text, style, w);
        caches_->trial = false;
        return lines;
    });
}

} // namespace tw::ui
