/*
 * Gathers facts about the app, the device, the database, the guide sources and the settings into a
 * DiagnosticsReport, renders it as plain English text and masks private strings in it.
 * DiagnosticsTextJob waits for the app version, builds the inputs and awaits diagnosticsText,
 * which runs collectDiagnostics, then the rendering, then redactDiagnostics over the whole text.
 * The private strings are collected in the same pass as the facts and travel inside the report, so
 * masking has to follow collecting. A source that fails is noted in the report, and the remaining
 * sources are still read.
 */
#include "ui/help/diagnostics_report.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/app_folders.h"
#include "frame/async/signal_wait.h"
#include "frame/json.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/package_info.h"
#include "frame/redact.h"
#include "frame/settings/settings_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace torvel {

namespace {

// The report's line helpers.
QString diagStamp(const std::optional<UtcMicros> &time)
{
    if (!time)
        return QStringLiteral("never");
    // Only the first 19 characters of the time text are kept, so whatever follows them is dropped
    // and the Z is added here.
    return utcTimeText(*time).left(19) + u'Z';
}

// Reduces a free value to a short list of ASCII characters, so that it cannot start a new line or
// bring in the punctuation of an address: "Box/2:x" becomes "Box2x". A value with nothing left
// reads "unknown", and the rest is cut to 48 characters.
QString diagSafe(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ' ||
                        u == u'.' || u == u'_' || u == u'-' || u == u'+' || u == u'(' || u == u')';
        if (ok)
            kept.append(c);
    }
    kept = kept.trimmed();
    if (kept.isEmpty())
        return QStringLiteral("unknown");
    return kept.left(48);
}

QString diagSize(int width, int height)
{
    // One missing side makes the whole size unknown, so the report does not print half a size.
    if (width < 1 || height < 1)
        return QStringLiteral("unknown");
    return formatThousands(width) + u'x' + formatThousands(height);
}

QString diagPlatformLine(const DiagnosticsReport &r)
{
    // No platform at all is a case of its own and prints "other"; it is not the same as Linux
    // without a system name.
    if (!r.platform)
        return QStringLiteral("other");
    switch (*r.platform) {
    case DevicePlatform::android:
        return r.androidSdk > 0 ? QStringLiteral("Android (API %1)").arg(r.androidSdk) : QStringLiteral("Android");
    case DevicePlatform::windows: return QStringLiteral("Windows");
    case DevicePlatform::linux_: break;
    }
    // Trimming covers either part being empty: "fedora" and "40" give "Linux (fedora 40)",
    // "fedora" alone gives "Linux (fedora)", and neither gives plain "Linux".
    const QString system = (r.systemId + u' ' + r.systemVersion).trimmed();
    return system.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux (") + diagSafe(system) + u')';
}

QString diagLoginStorage(LoginStorage storage)
{
    switch (storage) {
    case LoginStorage::secure: return QStringLiteral("secure storage");
    case LoginStorage::obfuscatedFallback: return QStringLiteral("obfuscated database fallback (not encryption)");
    case LoginStorage::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString diagSectionName(Section section)
{
    switch (section) {
    case Section::live: return QStringLiteral("Live");
    case Section::movie: return QStringLiteral("Movies");
    case Section::series: return QStringLiteral("Series");
    }
    return {};
}

// A log line on one line of the report: line breaks and other controls
// become spaces, cut to 160 characters.
QString diagLogLine(const QString &line)
{
    QString flat = line;
    // Characters are replaced one for one, so the length stays the same and the cut below counts
    // the original characters.
    for (QChar &c : flat)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return flat.left(160);
}

} // namespace

// The wording is fixed English and does not go through the translations. reportWords builds its
// word list by calling this method on samples, so new wording is picked up there only if one of
// the samples reaches it.
QString DiagnosticsReport::toText() const
{
    QStringList lines;
    // Free values go through diagSafe, while enum values and numbers are written directly. Both
    // sizes in megabytes use integer division and round down, so 1 byte prints as 0 MB and
    // 2147483648 bytes as 2048 MB.
    lines << QStringLiteral("Torvel Player diagnostics") << QStringLiteral("Generated: ") + diagStamp(generatedAt)
          << QStringLiteral("App version: ") + diagSafe(appVersion)
          << QStringLiteral("Platform: ") + diagPlatformLine(*this)
          << QStringLiteral("Device: ") + diagSafe(manufacturer + u' ' + model)
          << QStringLiteral("Form factor: ") + enumText(formFactor)
          << QStringLiteral("Display: ") + diagSize(displayWidth, displayHeight) + QStringLiteral(" (max ") +
                 diagSize(maxDisplayWidth, maxDisplayHeight) + u')'
          << QStringLiteral("Low-RAM device: ") + (lowRamDevice ? QStringLiteral("yes") : QStringLiteral("no"))
          << QStringLiteral("Memory: ") + (memoryBytes <= 0
                                               ? QStringLiteral("unknown")
                                               : formatThousands(memoryBytes / 1048576) + QStringLiteral(" MB"))
          << QStringLiteral("Language setting: ") + diagSafe(languageSetting)
          << QStringLiteral("Decoder: ") + diagSafe(decoder)
          << QStringLiteral("Reduce motion: ") + (reduceMotion ? QStringLiteral("on") : QStringLiteral("off"))
          << QString() << QStringLiteral("Checks")
          << QStringLiteral("- Login storage: ") + diagLoginStorage(loginStorage)
          << QStringLiteral("- Catalog database: ") +
                 (databaseError ? QStringLiteral("unavailable (") + diagSafe(*databaseError) + u')'
                                : QStringLiteral("ok"))
          << QStringLiteral("- Database size: ") +
                 (databaseSizeBytes ? formatThousands(*databaseSizeBytes / 1048576) + QStringLiteral(" MB")
                                    : QStringLiteral("unknown"));
    // An error replaces the counts, so that a failed read is not mistaken for an installation with
    // no guide sources.
    if (guideSources.error)
        lines << QStringLiteral("- Guide sources: unavailable (") + diagSafe(*guideSources.error) + u')';
    else
        lines << QStringLiteral("- Guide sources: %1 (%2 with a guide, last fetched %3)")
                     .arg(formatThousands(guideSources.sources), formatThousands(guideSources.withGuide),
                          diagStamp(guideSources.lastFetched));
    lines << QStringLiteral("- Playlists: ") + formatThousands(qint64(playlists.size()));
    for (const DiagnosticsPlaylist &p : playlists) {
        // A playlist appears by its number and kind; its name is not written here.
        lines << QString()
              << QStringLiteral("Playlist ") + formatThousands(p.number) + QStringLiteral(" (") + storedText(p.kind) +
                     (p.active ? QStringLiteral(", active") : QString()) + u')'
              << QStringLiteral("  Login: ") +
                     (p.loginRefused ? QStringLiteral("refused by the provider (sync paused)") : QStringLiteral("ok"));
        for (const DiagnosticsSection &s : p.sections) {
            // An unreadable section gets its own line and the loop goes on, so the other sections
            // keep their counts.
            if (!s.available) {
                lines << QStringLiteral("  ") + diagSectionName(s.section) + QStringLiteral(": unavailable");
                continue;
            }
            // The multi-argument form of arg fills all the places in one pass, so a percent sign
            // inside a value is not taken for another place.
            lines << QStringLiteral("  %1: %2 items, %3 categories (%4 hidden), last sync %5")
                         .arg(diagSectionName(s.section), formatThousands(s.items), formatThousands(s.categories),
                              formatThousands(s.hiddenCategories), diagStamp(s.lastSync));
        }
        lines << QStringLiteral("  EPG last sync: ") + diagStamp(p.lastEpgSync);
        // Without a job the line says "none since start", because the job comes from the
        // scheduler's progress feed and not from the database.
        if (p.lastSyncJob)
            lines << QStringLiteral("  Last sync job: ") + enumText(p.lastSyncJob->phase) +
                         (p.lastSyncJob->error ? QStringLiteral(" (") + diagSafe(*p.lastSyncJob->error) + u')'
                                               : QString());
        else
            lines << QStringLiteral("  Last sync job: none since start");
        lines << QStringLiteral("  EPG links: %1 added, %2 from the playlist")
                     .arg(formatThousands(p.epgLinksAdded), formatThousands(p.epgLinksFromPlaylist));
    }
    lines << QString() << QStringLiteral("Recent log");
    if (logLines.isEmpty())
        lines << QStringLiteral("  (none)");
    // Each line is masked before it is cut, so that the cut leaves no piece
    // of a private string for the redaction of the whole text to miss.
    for (const QString &line : logLines)
        lines << QStringLiteral("  ") + diagLogLine(redactDiagnostics(line, privateStrings));
    return lines.join(u'\n') + u'\n';
}

// Returns the type's name without its namespace and never the exception's message, which keeps
// message text out of the report. The pointer must hold an exception, since rethrowing a null one
// is undefined; the callers here pass std::current_exception() from inside a catch block.
QString failureTypeName(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        const char *mangled = typeid(e).name();
        int status = 0;
        // The demangler allocates its result with malloc, hence std::free as the deleter. If it
        // fails, the mangled name is used instead.
        std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          std::free);
        QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
        // The last piece of a qualified name; templates keep their own "::".
        const qsizetype angle = name.indexOf(u'<');
        // The search runs backwards from the first "<", or from the end without one:
        // "a::Box<b::Item>" finds the "::" after "a" and gives "Box<b::Item>". Searching from the
        // end there would leave "Item>".
        const qsizetype colons = name.lastIndexOf(QStringLiteral("::"), angle < 0 ? -1 : angle);
        if (colons >= 0)
            name = name.mid(colons + 2);
        return name;
    } catch (...) {
        return QStringLiteral("UnknownError");
    }
}

// Lists the strings of one playlist that must not show in the report. Short, repeated or empty
// entries do no harm, because redactDiagnostics filters them.
QStringList privateStringsOf(const Playlist &playlist)
{
    QStringList out;
    out << playlist.name;
    if (playlist.username && !playlist.username->isEmpty())
        out << *playlist.username;
    // The account can carry a user name of its own, which may differ from the one typed into the
    // playlist, so both are listed.
    if (playlist.account && playlist.account->username && !playlist.account->username->isEmpty())
        out << *playlist.account->username;
    addUrlPrivateParts(out, playlist.baseUrl);
    addUrlPrivateParts(out, playlist.m3uUrl);
    if (playlist.m3uFilePath && !playlist.m3uFilePath->isEmpty()) {
        // The file name is listed beside the full path, because a log line may show it alone:
        // "/home/u/mylist.m3u" also adds "mylist.m3u". Both kinds of slash separate, and split
        // returns at least one piece, so constLast has something to return.
        out << *playlist.m3uFilePath;
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        out << playlist.m3uFilePath->split(separators).constLast();
    }
    for (const QString &url : playlist.epgUrls)
        addUrlPrivateParts(out, url);
    for (const QString &url : playlist.headerEpgUrls)
        addUrlPrivateParts(out, url);
    if (playlist.userAgent && !playlist.userAgent->isEmpty())
        out << *playlist.userAgent;
    return out;
}

// Takes the inputs by value, so they live in the coroutine's frame across every co_await. The
// readers are lambdas that are themselves coroutines and reach their captures through the closure,
// which therefore has to outlive each task. Each source has its own try block, so one failure
// costs only its own part of the report.
QCoro::Task<DiagnosticsReport> collectDiagnostics(DiagnosticsInputs in)
{
    DiagnosticsReport r;
    r.appVersion = in.appVersion;
    r.generatedAt = in.now;
    try {
        r.loginStorage = in.fallbackInUse() ? LoginStorage::obfuscatedFallback : LoginStorage::secure;
    } catch (...) {
        r.loginStorage = LoginStorage::unknown;
    }

    try {
        // The counter serves as the next position, from 0, and after the increment below as the
        // printed number, from 1. The loop ends at the first position without a playlist.
        for (int number = 0;;) {
            auto listing = in.playlistAt(number);
            const std::optional<Playlist> next = co_await listing;
            if (!next)
                break;
            const Playlist &playlist = *next;
            // Taken before the sections are read, so the strings are already in the report if a
            // later step fails.
            r.privateStrings << privateStringsOf(playlist);
            DiagnosticsPlaylist entry;
            entry.number = ++number;
            entry.kind = playlist.kind;
            entry.active = playlist.isActive;
            entry.loginRefused = playlist.authBlocked;
            entry.lastEpgSync = playlist.lastEpgSync;
            entry.epgLinksAdded = playlist.epgUrls.size();
            entry.epgLinksFromPlaylist = playlist.headerEpgUrls.size();
            for (const Section section : kAllSections) {
                DiagnosticsSection s;
                s.section = section;
                try {
                    auto stateRead = in.readSectionState(playlist.id, section);
                    const SectionState state = co_await stateRead;
                    auto categoryRead = in.visibleCategories(playlist.id, section);
                    const std::vector<CategoryRow> categories = co_await categoryRead;
                    // Set only once both reads have succeeded; a section with its state but no
                    // categories counts as unreadable.
                    s.available = true;
                    s.items = state.items;
                    s.categories = qint64(categories.size());
                    s.hiddenCategories = std::count_if(categories.begin(), categories.end(),
                                                       [](const CategoryRow &c) { return c.hidden; });
                    s.lastSync = state.lastSync;
                } catch (...) {
                    // Starting from a fresh value drops anything half filled, and the section has
                    // to be named again for its line in the report.
                    s = DiagnosticsSection{};
                    s.section = section;
                }
                entry.sections.push_back(s);
            }
            try {
                // The job lookup is optional, and a failure in it counts as no job.
                if (in.lastSyncJob)
                    entry.lastSyncJob = in.lastSyncJob(playlist.id);
            } catch (...) {
                entry.lastSyncJob.reset();
            }
            r.playlists.push_back(std::move(entry));
        }
    } catch (...) {
        // Reached when listing the playlists fails. Those already collected stay in the report
        // beside the error.
        r.databaseError = failureTypeName(std::current_exception());
    }

    try {
        auto sizeRead = in.databaseSizeBytes();
        r.databaseSizeBytes = co_await sizeRead;
    } catch (...) {
        r.databaseSizeBytes.reset();
    }
    try {
        auto sourcesRead = in.guideSources();
        const std::vector<EpgSourceState> sources = co_await sourcesRead;
        r.guideSources.sources = qint64(sources.size());
        for (const EpgSourceState &source : sources) {
            // Guide addresses join the private strings even when the playlists could not be read,
            // and they stay there if this block fails later.
            addUrlPrivateParts(r.privateStrings, source.url);
            if (source.curGen > 0)
                ++r.guideSources.withGuide;
            // Keeps the latest fetch: a source never fetched is skipped, the first time found is
            // taken, and later ones replace it only when they are newer.
            if (source.fetchedAt && (!r.guideSources.lastFetched || *source.fetchedAt > *r.guideSources.lastFetched))
                r.guideSources.lastFetched = source.fetchedAt;
        }
    } catch (...) {
        // The counts are cleared before the error is stored, so no partial numbers remain beside
        // it.
        r.guideSources = DiagnosticsGuideSources{};
        r.guideSources.error = failureTypeName(std::current_exception());
    }

    try {
        r.languageSetting = in.locale();
    } catch (...) {
        r.languageSetting = QStringLiteral("unknown");
    }
    try {
        r.decoder = in.decoder();
    } catch (...) {
        r.decoder = QStringLiteral("unknown");
    }
    try {
        r.reduceMotion = in.reduceMotion();
    } catch (...) {
        // The field has no "unknown" value, so a failed read prints as "off".
        r.reduceMotion = false;
    }

    const DeviceProfile &profile = in.profile;
    r.platform = profile.platform;
    // The level has a meaning on Android only; elsewhere it is set to 0 whatever the profile
    // holds.
    r.androidSdk = profile.platform == DevicePlatform::android ? profile.androidApiLevel : 0;
    r.systemId = profile.systemId;
    r.systemVersion = profile.systemVersion;
    r.manufacturer = profile.manufacturer;
    r.model = profile.model;
    r.formFactor = in.formFactor;
    r.displayWidth = profile.displayWidth;
    r.displayHeight = profile.displayHeight;
    r.maxDisplayWidth = profile.maxDisplayWidth;
    r.maxDisplayHeight = profile.maxDisplayHeight;
    r.lowRamDevice = profile.lowMemory;
    r.memoryBytes = profile.totalMemoryBytes;

    // Folder paths and the login name can turn up in log lines, so they are masked like the
    // playlists' own strings.
    for (const QString &text : {in.homeFolder, in.supportFolder, in.loginName})
        if (!text.isEmpty())
            r.privateStrings << text;
    for (const QString &secret : in.knownSecrets) {
        if (secret.isEmpty())
            continue;
        r.privateStrings << secret;
        // A secret inside an address appears percent-encoded: "p@ss" is written "p%40ss" there.
        // The encoded form is added only where it differs.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            r.privateStrings << encoded;
    }
    r.logLines = in.logLines;
    co_return r;
}

namespace {

// Builds a report whose values exist only to make toText print its different wordings. It must
// stay without log lines: toText passes those to redactDiagnostics, which can call reportWords
// while that function is still building its set.
DiagnosticsReport reportWordsSample(std::optional<DevicePlatform> platform, LoginStorage storage)
{
    DiagnosticsReport r;
    r.platform = platform;
    r.androidSdk = platform == DevicePlatform::android ? 1 : 0;
    r.formFactor = FormFactor::tv;
    r.memoryBytes = 1;
    r.generatedAt = *utcFromStoredMicros(946684800LL * kMicrosPerSecond);
    r.loginStorage = storage;
    // Setting both errors selects the "unavailable" lines, while the samples with another storage
    // value print the normal ones.
    if (storage == LoginStorage::unknown) {
        r.databaseError = QString();
        r.guideSources.error = QString();
    }
    const PlaylistKind kinds[] = {PlaylistKind::xtream, PlaylistKind::m3uUrl, PlaylistKind::m3uFile};
    for (const PlaylistKind kind : kinds) {
        DiagnosticsPlaylist p;
        p.number = 1;
        p.kind = kind;
        p.active = true;
        // One refused login and two accepted ones cover both wordings, as the unreadable third
        // section does for the section lines.
        p.loginRefused = kind == PlaylistKind::xtream;
        p.sections = {{Section::live, true}, {Section::movie, true}, {Section::series, false}};
        r.playlists.push_back(p);
    }
    return r;
}

} // namespace

// The lower-case words of the report's own wording, which redactDiagnostics uses to leave ordinary
// words alone. Built once, on first use, from ten samples: three platform values with three
// storage values each, and one for Linux.
const QSet<QString> &reportWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        std::vector<DiagnosticsReport> samples;
        for (const std::optional<DevicePlatform> platform :
             {std::optional(DevicePlatform::android), std::optional(DevicePlatform::windows),
              std::optional<DevicePlatform>()})
            for (const LoginStorage storage :
                 {LoginStorage::secure, LoginStorage::obfuscatedFallback, LoginStorage::unknown})
                samples.push_back(reportWordsSample(platform, storage));
        // One Linux sample is enough, since the storage wordings are already covered by the
        // others.
        samples.push_back(reportWordsSample(DevicePlatform::linux_, LoginStorage::secure));
        static const QRegularExpression letters(QStringLiteral("[A-Za-z]+"));
        for (const DiagnosticsReport &sample : samples) {
            auto it = letters.globalMatch(sample.toText());
            while (it.hasNext())
                set.insert(it.next().captured().toLower());
        }
        return set;
    }();
    return words;
}

// Masks in a fixed order: the known private strings, then whole addresses, then bare host names,
// and last the general log redaction. Addresses must go before host names, because the host
// pattern would take only the dotted name and leave the path and query behind.
QString redactDiagnostics(const QString &text, const QStringList &privateStrings)
{
    static const QRegularExpression reportWordsOnly(QStringLiteral("^[a-z]+( [a-z]+)*$"));
    QStringList candidates;
    for (const QString &value : privateStrings) {
        const QString trimmed = value.trimmed();
        // Values under four characters are not masked, as they would also match inside unrelated
        // words.
        if (trimmed.size() < 4)
            continue;
        const QString lower = trimmed.toLower();
        // A value made up only of the report's own words is left alone, otherwise its masking
        // would blot out the report's headings. A playlist called "Live" is skipped here, while
        // "Sports Live" is masked because "sports" is not among the words.
        if (reportWordsOnly.match(lower).hasMatch()) {
            const QStringList words = lower.split(u' ');
            if (std::all_of(words.begin(), words.end(), [](const QString &w) { return reportWords().contains(w); }))
                continue;
        }
        if (!candidates.contains(trimmed))
            candidates << trimmed;
    }
    // Each candidate in any letter case, also percent-encoded, longest first.
    QString out = maskSecretForms(text, candidates);
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://\\S*|\\bwww\\.\\S+"),
                                            QRegularExpression::CaseInsensitiveOption);
    out.replace(address, QString::fromUtf16(kRedactionMask));
    static const QRegularExpression hostName(QStringLiteral("\\b[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+\\b"));
    static const QRegularExpression anyLetter(QStringLiteral("[A-Za-z]"));
    QString masked;
    qsizetype from = 0;
    auto it = hostName.globalMatch(out);
    while (it.hasNext()) {
        // The text is rebuilt from the gaps and the matches, and `out` is not edited, so the match
        // positions stay valid. In "at a.example.org ok" the match runs from 3 to 16: "at " is
        // copied, the mask follows, and " ok" is added after the loop.
        const QRegularExpressionMatch m = it.next();
        masked += QStringView(out).sliced(from, m.capturedStart() - from);
        // Dotted runs without a letter are kept by this step, so a version such as 1.4.2 stays
        // readable.
        masked += m.captured().contains(anyLetter) ? QString::fromUtf16(kRedactionMask) : m.captured();
        from = m.capturedEnd();
    }
    masked += QStringView(out).sliced(from);
    return redactForLog(masked);
}

QString diagnosticsFailureText(const QString &typeName)
{
    return QStringLiteral("Torvel Player diagnostics\nunavailable (") + typeName + QStringLiteral(")\n");
}

QCoro::Task<QString> diagnosticsText(DiagnosticsInputs inputs)
{
    // Copied out first, because the inputs are moved away on the next line.
    const auto render = inputs.render;
    auto collecting = collectDiagnostics(std::move(inputs));
    const DiagnosticsReport report = co_await collecting;
    QString text;
    try {
        text = render ? render(report) : report.toText();
    } catch (...) {
        // A failed rendering still gives a text, which goes through the same masking below.
        text = diagnosticsFailureText(failureTypeName(std::current_exception()));
    }
    QString redacted = redactDiagnostics(text, report.privateStrings);
    co_return redacted;
}

// Fills in the database readers. Each closure shares ownership of the database, so it stays open
// for as long as the inputs exist.
void useDatabaseReads(DiagnosticsInputs &in, std::shared_ptr<CatalogDatabase> db)
{
    // The list is read once, at the first position.
    auto listed = std::make_shared<QList<Playlist>>();
    // Positions must be asked for from 0 upwards: position 0 fills the shared list, and before
    // that every other position is empty. Later positions come from that same list, so a playlist
    // added or removed meanwhile does not shift the numbering.
    in.playlistAt = [db, listed](int index) -> QCoro::Task<std::optional<Playlist>> {
        if (index == 0) {
            PlaylistsDao dao(*db);
            auto t = dao.listPlaylists();
            *listed = co_await t;
        }
        std::optional<Playlist> playlist;
        if (index >= 0 && index < listed->size())
            playlist = listed->at(index);
        co_return playlist;
    };
    in.readSectionState = [db](qint64 id, Section section) -> QCoro::Task<SectionState> {
        SectionsDao dao(*db);
        auto t = dao.readSectionState(id, section);
        SectionState state = co_await t;
        co_return state;
    };
    in.visibleCategories = [db](qint64 id, Section section) -> QCoro::Task<std::vector<CategoryRow>> {
        CatalogDao dao(*db);
        auto t = dao.visibleCategories(id, section);
        std::vector<CategoryRow> rows = co_await t;
        co_return rows;
    };
    in.databaseSizeBytes = [db]() -> QCoro::Task<qint64> {
        auto t = db->databaseSizeBytes();
        const qint64 size = co_await t;
        co_return size;
    };
    in.guideSources = [db]() -> QCoro::Task<std::vector<EpgSourceState>> {
        EpgDao dao(*db);
        auto t = dao.listSources();
        std::vector<EpgSourceState> sources = co_await t;
        co_return sources;
    };
}

// Reads the providers now and defers the rest to closures that hold the services by shared
// pointer. An exception thrown here reaches the job as a failure, while one thrown inside a
// closure costs only its part of the report.
DiagnosticsInputs diagnosticsInputsOf(ProviderContainer &container, QString appVersion)
{
    DiagnosticsInputs in;
    in.appVersion = std::move(appVersion);
    std::shared_ptr<CatalogDatabase> db = container.read(catalogDatabaseProvider());
    std::shared_ptr<SettingsStore> settings = container.read(settingsStoreProvider());
    std::shared_ptr<CredentialStore> credentials = container.read(credentialStoreProvider());
    std::shared_ptr<SyncScheduler> scheduler = container.read(syncSchedulerProvider());
    in.now = container.read(appClockProvider())->now();
    in.profile = *container.read(deviceProfileProvider());
    in.formFactor = *container.read(formFactorProvider());
    in.fallbackInUse = [credentials] { return credentials->fallbackInUse(); };
    useDatabaseReads(in, db);
    in.lastSyncJob = [scheduler](qint64 id) -> std::optional<DiagnosticsSyncJob> {
        const std::shared_ptr<SyncProgressFeed> feed = scheduler->watchProgress(id);
        // No feed, or one that has published nothing yet, means no job to report.
        if (!feed || !feed->hasPublished())
            return std::nullopt;
        return DiagnosticsSyncJob{feed->latest().phase, feed->latest().error};
    };
    in.locale = [settings] { return settings->read(settings::locale); };
    in.decoder = [settings] { return enumText(settings->read(settings::decoderMode)); };
    in.reduceMotion = [settings] { return settings->read(settings::reduceMotion); };
    in.homeFolder = QDir::homePath();
    // Falls back to an empty path, which collectDiagnostics skips.
    in.supportFolder = tryOr([] { return applicationSupportDirectory(); }, QString());
    in.loginName = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    in.knownSecrets = CredentialStore::knownSecrets();
    in.logLines = recentLogLines(30);
    return in;
}

DiagnosticsTextJob::DiagnosticsTextJob(ProviderContainer &container, InputsOf inputsOf)
    : container_(container), inputsOf_(std::move(inputsOf))
{
    // A QCoro task starts at once, so run proceeds to its first suspension inside this constructor
    // and may even finish there. Its members must therefore be ready by now, and a holder should
    // look at the state before waiting for the signal.
    running_ = std::make_unique<QCoro::Task<void>>(run(scope_.token()));
}

// Ends the scope, so a run that is still suspended finds its token dead when it resumes and
// returns without touching the job.
DiagnosticsTextJob::~DiagnosticsTextJob() { scope_.dispose(); }

void DiagnosticsTextJob::finish(State state, QString text, QString failure)
{
    // The three fields are set before the signal, so a listener sees a state and text that belong
    // together.
    state_ = state;
    text_ = std::move(text);
    failure_ = std::move(failure);
    emit changed();
}

QCoro::Task<void> DiagnosticsTextJob::run(ScreenScope::Token alive)
{
    // Everything that can throw is caught here: a job never fails its caller.
    DiagnosticsInputs inputs;
    try {
        std::shared_ptr<AppVersionLabel> label = container_.read(appVersionLabelProvider());
        // A loop and not a single wait, because the label may signal a change and still have no
        // version. The token is checked after each wait, before any member is used again.
        while (!label->latest()) {
            co_await signalEmitted(label.get(), &AppVersionLabel::changed);
            if (!alive.alive())
                co_return;
        }
        const QString version = *label->latest();
        // A function given to the constructor replaces the reads from the container.
        inputs = inputsOf_ ? inputsOf_(version) : diagnosticsInputsOf(container_, version);
    } catch (...) {
        if (alive.alive())
            finish(State::failed, {}, failureTypeName(std::current_exception()));
        co_return;
    }
    QString text;
    try {
        auto computing = diagnosticsText(std::move(inputs));
        text = co_await computing;
    } catch (...) {
        // Nothing is reported once the job is gone, here as at the other ends of this coroutine.
        if (alive.alive())
            finish(State::failed, {}, failureTypeName(std::current_exception()));
        co_return;
    }
    if (alive.alive())
        finish(State::ready, std::move(text), {});
}

const Provider<DiagnosticsTextJob> &diagnosticsTextProvider()
{
    static const Provider<DiagnosticsTextJob> p("diagnosticsTextProvider", [](ProviderRef &ref) {
        return std::make_shared<DiagnosticsTextJob>(ref.container());
    });
    return p;
}

} // namespace torvel
