// The fixed tables and pure text functions of the browser media source.
#include "core/url_host.h"
#include "media/apple_script_runner.h"
#include "media/browser_media_controller.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <climits>

namespace tw {

namespace {

// Keeps what is known about browsers and media sites in fixed tables, builds the AppleScript and
// JavaScript text that reads and drives their pages, and checks the tab lines that come back. A
// tab list reply holds one line per tab, and parseTab turns a line into a MediaTab only if its URL
// belongs to a listed site. The window and tab numbers can then address that tab again through
// singleTabScript and javaScriptScript, the latter carrying one of the page scripts. Nothing here
// runs a script itself.
const QString videoSiteHost = QStringLiteral("youtube.com");
const QString thumbnailHost = QStringLiteral("i.ytimg.com");

// Chrome-family browsers call a tab's caption title, Safari calls it name. The wrong word fails
// inside the scripts' try blocks, so tabs would silently go missing.
QString titleProperty(const BrowserTarget& browser) {
    return browser.isChromeFamily ? QStringLiteral("title") : QStringLiteral("name");
}

// A window or tab number of a tab list: a decimal integer, counted from 1.
std::optional<qint64> index(const QString& text) {
    bool ok = false;
    const qint64 value = BrowserMediaController::trimmed(text).toLongLong(&ok, 10);
    if (!ok || value < 1 || value > INT_MAX) return std::nullopt;
    return value;
}

// Returns a pointer into the static table, which the caller does not own, or null for a URL
// without a host or a listed site.
const MediaSite* siteFor(const QString& url) {
    const auto host = hostOf(url);
    if (!host) return nullptr;
    for (const MediaSite& site : BrowserMediaController::sites())
        if (site.matches(*host)) return &site;
    return nullptr;
}

} // namespace

// Expects a title already stripped by cleanedTitle, since the idle titles are compared whole,
// ignoring case. An empty title counts as idle.
bool MediaSite::isIdle(const QString& title) const {
    const QString t = BrowserMediaController::trimmed(title);
    if (t.isEmpty() || t.compare(name, Qt::CaseInsensitive) == 0) return true;
    for (const QString& idle : idleTitles)
        if (t.compare(idle, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool MediaSite::matches(const QString& other) const {
    return other == host || other.endsWith(QLatin1Char('.') + host);
}

QString BrowserMediaController::trimmed(const QString& text) {
    // Takes tabs and Unicode space separators, such as the no-break space, but leaves line breaks.
    // Blank text runs the first loop to the end and comes out empty.
    const auto isSpace = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.mid(start, end - start);
}

const std::vector<BrowserTarget>& BrowserMediaController::scriptableBrowsers() {
    // The order is also a preference: BrowserScriptAccess::enable takes the first entry that is
    // running. The last flag picks the Chrome or the Safari form of the scripts.
    static const std::vector<BrowserTarget> table = {
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), true},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave Browser"), true},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Microsoft Edge"), true},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc"), true},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), false},
    };
    return table;
}

QStringList BrowserMediaController::supportedInstalledBrowsers(const BrowserTabs& apps, bool engineAvailable) {
    QStringList names;
    if (!engineAvailable) return names;
    for (const BrowserTarget& browser : scriptableBrowsers())
        if (apps.isInstalled(browser.bundleIdentifier)) names << browser.applicationName;
    return names;
}

// The music subdomain stays ahead of the video site: first match wins.
const std::vector<MediaSite>& BrowserMediaController::sites() {
    // Placed lower, "music.youtube.com" would match "youtube.com" as a subdomain and its pages
    // without "/watch" would be refused. The trailing true makes that demand for the video site
    // alone. Empty selector lists mean there is no button to click, and Bandcamp's empty suffix
    // leaves its titles uncut.
    static const std::vector<MediaSite> table = {
        {QStringLiteral("music.youtube.com"), QStringLiteral("YouTube Music"), QStringLiteral(" - YouTube Music"),
         {QStringLiteral("YouTube Music")},
         {QStringLiteral(".next-button"), QStringLiteral("tp-yt-paper-icon-button.next-button")},
         {QStringLiteral(".previous-button"), QStringLiteral("tp-yt-paper-icon-button.previous-button")}},
        {videoSiteHost, QStringLiteral("YouTube"), QStringLiteral(" - YouTube"), {QStringLiteral("YouTube")},
         {QStringLiteral(".ytp-next-button")}, {QStringLiteral(".ytp-prev-button")}, true},
        {QStringLiteral("open.spotify.com"), QStringLiteral("Spotify"), QStringLiteral(" | Spotify"),
         {QStringLiteral("Spotify"), QStringLiteral("Web Player: Music for everyone"),
          QStringLiteral("Spotify - Web Player: Music for everyone"),
          QStringLiteral("Spotify \u2013 Web Player: Music for everyone")},
         {QStringLiteral("[data-testid=control-button-skip-forward]")},
         {QStringLiteral("[data-testid=control-button-skip-back]")}},
        {QStringLiteral("soundcloud.com"), QStringLiteral("SoundCloud"), QStringLiteral(" | Free Listening on SoundCloud"),
         {QStringLiteral("SoundCloud"), QStringLiteral("Stream and listen to music online for free with SoundCloud")},
         {QStringLiteral(".skipControl__next")}, {QStringLiteral(".skipControl__previous")}},
        {QStringLiteral("music.apple.com"), QStringLiteral("Apple Music"), QStringLiteral(" - Apple Music"),
         {QStringLiteral("Apple Music"), QStringLiteral("Apple Music - Web Player")}, {QStringLiteral("button.next")},
         {QStringLiteral("button.previous")}},
        {QStringLiteral("bandcamp.com"), QStringLiteral("Bandcamp"), QString(), {QStringLiteral("Bandcamp")},
         {QStringLiteral(".nextbutton")}, {QStringLiteral(".prevbutton")}},
        {QStringLiteral("twitch.tv"), QStringLiteral("Twitch"), QStringLiteral(" - Twitch"), {QStringLiteral("Twitch")}, {}, {}},
        {QStringLiteral("vimeo.com"), QStringLiteral("Vimeo"), QStringLiteral(" on Vimeo"), {QStringLiteral("Vimeo")}, {}, {}},
    };
    return table;
}

QString BrowserMediaController::tabListScript(const BrowserTarget& browser) {
    // Each window's URLs and captions are fetched as two lists and paired by position. The nested
    // try blocks limit a failure to one tab or window, so the rest is still listed. Tab 2 of
    // window 1 comes out as "1|~|2|~|URL|~|title".
    return QStringLiteral("tell application ") + scriptStringLiteral(browser.applicationName) +
           QStringLiteral("\n"
                          "    set out to \"\"\n"
                          "    try\n"
                          "        repeat with w from 1 to count of windows\n"
                          "            try\n"
                          "                set us to URL of tabs of window w\n"
                          "                set ns to ") +
           titleProperty(browser) +
           QStringLiteral(" of tabs of window w\n"
                          "                repeat with i from 1 to count of us\n"
                          "                    try\n"
                          "                        set out to out & w & \"|~|\" & i & \"|~|\" & (item i of us) & "
                          "\"|~|\" & (item i of ns) & linefeed\n"
                          "                    end try\n"
                          "                end repeat\n"
                          "            end try\n"
                          "        end repeat\n"
                          "    end try\n"
                          "    return out\n"
                          "end tell");
}

// Uses the same four fields as the tab list, so parseTab can take either reply. A tab that no
// longer exists raises an error, which becomes an empty reply.
QString BrowserMediaController::singleTabScript(const BrowserTarget& browser, qint64 window, qint64 tab) {
    const QString w = QString::number(window), t = QString::number(tab);
    // The multi-argument arg() fills all placeholders in one pass, so a percent sign in an
    // inserted text is not taken for another placeholder. %2 is the tab and %3 the window.
    return QStringLiteral("tell application %1\n"
                          "    try\n"
                          "        set u to (URL of tab %2 of window %3) as string\n"
                          "        set n to (%4 of tab %2 of window %3) as string\n"
                          "        return %3 & \"|~|\" & %2 & \"|~|\" & u & \"|~|\" & n\n"
                          "    on error\n"
                          "        return \"\"\n"
                          "    end try\n"
                          "end tell")
        .arg(scriptStringLiteral(browser.applicationName), t, w, titleProperty(browser));
}

// An empty reply has two causes that look the same to the caller: the browser refused or failed
// the script, or the page script itself returned ''.
QString BrowserMediaController::javaScriptScript(const BrowserTarget& browser, qint64 window, qint64 tab,
                                                 const QString& body) {
    const QString w = QString::number(window), t = QString::number(tab);
    // The bodies use single quotes only; escaping keeps any other text inside its literal.
    const QString inner = browser.isChromeFamily
                              ? QStringLiteral("execute tab %1 of window %2 javascript %3").arg(t, w, scriptStringLiteral(body))
                              : QStringLiteral("do JavaScript %1 in tab %2 of window %3").arg(scriptStringLiteral(body), t, w);
    return QStringLiteral("tell application ") + scriptStringLiteral(browser.applicationName) +
           QStringLiteral("\n"
                          "    try\n"
                          "        return ") +
           inner +
           QStringLiteral("\n"
                          "    on error\n"
                          "        return \"\"\n"
                          "    end try\n"
                          "end tell");
}

// The reply has seven fields: title, artist, album, duration, position, state and artwork address.
// Media session metadata comes first, with the document title as fallback. An infinite or unknown
// duration is sent as 0, and a page without a media element reads as paused at 0. A song paused at
// 12.5 of 200 seconds, without album or artwork, gives
// "Song|~|Artist|~||~|200|~|12.5|~|paused|~|".
QString BrowserMediaController::pageReadJavaScript() {
    return QStringLiteral(
        "(function(){var m=(navigator.mediaSession&&navigator.mediaSession.metadata)||null;var "
        "v=document.querySelector('video')||document.querySelector('audio');var t=m&&m.title?m.title:document.title;"
        "var a=m&&m.artist?m.artist:'';var b=m&&m.album?m.album:'';var "
        "art='';if(m&&m.artwork&&m.artwork.length){art=m.artwork[m.artwork.length-1].src;}var "
        "d=v&&isFinite(v.duration)?v.duration:0;var p=v?v.currentTime:0;var "
        "s=v?(v.paused?'paused':'playing'):'paused';return [t,a,b,d,p,s,art].join('|~|');})()");
}

// Looks for a video before an audio element, as the page read does, so both pick the same one. The
// reply '' tells that there was nothing to toggle.
QString BrowserMediaController::playPauseJavaScript() {
    return QStringLiteral("(function(){var v=document.querySelector('video')||document.querySelector('audio');if(!v)"
                          "return '';v.paused?v.play():v.pause();return 'ok';})()");
}

// The if covers only the assignment, so 'ok' means that the script ran, not that a position
// changed.
QString BrowserMediaController::seekJavaScript(qint64 seconds) {
    return QStringLiteral("(function(){var v=document.querySelector('video')||document.querySelector('audio');if(v)"
                          "v.currentTime=") +
           QString::number(seconds) + QStringLiteral(";return 'ok';})()");
}

QString BrowserMediaController::clickJavaScript(const QStringList& selectors) {
    QStringList quoted;
    // Selectors go between single quotes unescaped, so they must contain no single quote or
    // backslash. The table's attribute selectors do without inner quotes.
    for (const QString& selector : selectors) quoted << QLatin1Char('\'') + selector + QLatin1Char('\'');
    // Clicks the first selector that finds an element and stops there, so one call cannot skip two
    // tracks. An empty list gives an empty loop and ''.
    return QStringLiteral("(function(){var s=[") + quoted.join(QLatin1Char(',')) +
           QStringLiteral("];for(var i=0;i<s.length;i++){var e=document.querySelector(s[i]);if(e){e.click();return "
                          "'ok';}}return '';})()");
}

// Keeps the table's order, so when the list goes to clickJavaScript an earlier site's button wins.
QStringList BrowserMediaController::allNextSelectors() {
    QStringList all;
    for (const MediaSite& site : sites()) all << site.nextSelectors;
    return all;
}

QStringList BrowserMediaController::allPreviousSelectors() {
    QStringList all;
    for (const MediaSite& site : sites()) all << site.previousSelectors;
    return all;
}

std::optional<MediaTab> BrowserMediaController::parseTab(const QString& line) {
    // The title comes last: a separator inside it stays part of it.
    const auto parts = script_reply::fields(line, 4, 3);
    if (!parts) return std::nullopt;
    const auto window = index((*parts)[0]);
    const auto tab = index((*parts)[1]);
    // Both numbers are needed to address the tab again, so one bad number drops the whole line.
    if (!window || !tab) return std::nullopt;
    const QString& url = (*parts)[2];
    const MediaSite* site = siteFor(url);
    if (!site) return std::nullopt;
    if (site->needsWatchPath && !url.contains(QStringLiteral("/watch"))) return std::nullopt;
    // The title is kept raw, for cleanedTitle to strip. The site pointer leads into the static
    // table and stays valid after this call.
    return MediaTab{*window, *tab, site, (*parts)[3], url};
}

QString BrowserMediaController::cleanedTitle(const QString& title, const MediaSite& site) {
    QString t = title;
    // The suffix is cut before trimming because it starts with a space: " - YouTube" becomes
    // empty, which isIdle catches, whereas trimming first would leave "- YouTube".
    if (!site.titleSuffix.isEmpty() && t.endsWith(site.titleSuffix)) t.chop(site.titleSuffix.size());
    // The play sign is one UTF-16 unit, so removing two units takes it and its space.
    if (t.startsWith(QStringLiteral("\u25B6 "))) t.remove(0, 2);
    return trimmed(t);
}

// Applies the same site and path rule as parseTab to a bare URL, so the two must stay in step.
bool BrowserMediaController::isMediaURL(const QString& url) {
    const MediaSite* site = siteFor(url);
    if (!site) return false;
    return !site->needsWatchPath || url.contains(QStringLiteral("/watch"));
}

bool BrowserMediaController::isIdleTab(const QString& url, const QString& title) {
    const MediaSite* site = siteFor(url);
    if (!site) return true;
    return site->isIdle(cleanedTitle(title, *site));
}

std::optional<QString> BrowserMediaController::thumbnailURL(const QString& pageURL) {
    const auto host = hostOf(pageURL);
    if (!host || !(*host == videoSiteHost || host->endsWith(QLatin1Char('.') + videoSiteHost))) return std::nullopt;
    const QUrl url(pageURL);
    if (!url.isValid()) return std::nullopt;
    // Decoding first lets the pattern judge the real characters: "a%2Db" is accepted as "a-b". A
    // page without v gives an empty id and no thumbnail.
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    // The id becomes part of an address: only the characters video ids are made of.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (id.isEmpty() || !idPattern.match(id).hasMatch()) return std::nullopt;
    return QStringLiteral("https://") + thumbnailHost + QStringLiteral("/vi/") + id + QStringLiteral("/mqdefault.jpg");
}

std::optional<std::vector<std::pair<QString, QString>>>
BrowserMediaController::diagnosticScripts(const QString& browserName) {
    for (const BrowserTarget& browser : scriptableBrowsers()) {
        if (browser.applicationName != browserName) continue;
        // These scripts aim at tab 1 of window 1, and the play/pause one really toggles playback
        // there when run.
        return std::vector<std::pair<QString, QString>>{
            {QStringLiteral("tab list"), tabListScript(browser)},
            {QStringLiteral("metadata read"), javaScriptScript(browser, 1, 1, pageReadJavaScript())},
            {QStringLiteral("play/pause"), javaScriptScript(browser, 1, 1, playPauseJavaScript())},
        };
    }
    return std::nullopt;
}

} // namespace tw
