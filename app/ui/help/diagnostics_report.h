#pragma once
// The diagnostics report: a short plain-text summary of this installation
// that the user hands to support. It is fixed English in every language and
// left to right. It carries versions, kinds, counts, times and flags only:
// every name, address, user name, path, user agent and secret of the
// installation is gathered as a private string while collecting and removed
// from the finished text (redactDiagnostics), and any address or host name
// left in the text is masked too.

#include "data/catalog_dao.h"
#include "data/epg_dao.h"
#include "data/sections_dao.h"
#include "frame/async/screen_scope.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/provider_container.h"
#include "sources/playlist.h"
#include "sync/sync_values.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

struct DiagnosticsSection {
    Section section = Section::live;
    bool available = false;
    qint64 items = 0;
    qint64 categories = 0;
    qint64 hiddenCategories = 0;
    std::optional<UtcMicros> lastSync;
    bool operator==(const DiagnosticsSection &) const = default;
};

// The latest catalog job of a playlist this run.
struct DiagnosticsSyncJob {
    SyncPhase phase = SyncPhase::queued;
    std::optional<QString> error;
    bool operator==(const DiagnosticsSyncJob &) const = default;
};

struct DiagnosticsPlaylist {
    int number = 0;
    PlaylistKind kind = PlaylistKind::m3uUrl;
    bool active = false;
    bool loginRefused = false;
    std::optional<UtcMicros> lastEpgSync;
    std::vector<DiagnosticsSection> sections; // live, movie, series
    std::optional<DiagnosticsSyncJob> lastSyncJob;
    qint64 epgLinksAdded = 0;        // guide addresses the user added
    qint64 epgLinksFromPlaylist = 0; // guide addresses the playlist's header names
    bool operator==(const DiagnosticsPlaylist &) const = default;
};

// The guide sources: how many, how many hold a guide, when one was last
// fetched; or the type name of the failure that stopped the reading.
struct DiagnosticsGuideSources {
    qint64 sources = 0;
    qint64 withGuide = 0;
    std::optional<UtcMicros> lastFetched;
    std::optional<QString> error;
    bool operator==(const DiagnosticsGuideSources &) const = default;
};

struct DiagnosticsReport {
    QString appVersion;
    UtcMicros generatedAt{};
    // None for a system this build does not know ("other").
    std::optional<DevicePlatform> platform = DevicePlatform::linux_;
    int androidSdk = 0;
    QString systemId;      // os-release ID
    QString systemVersion; // os-release VERSION_ID
    QString manufacturer;
    QString model;
    FormFactor formFactor = FormFactor::desktop;
    int displayWidth = 0;
    int displayHeight = 0;
    int maxDisplayWidth = 0;
    int maxDisplayHeight = 0;
    bool lowRamDevice = false;
    qint64 memoryBytes = 0;
    QString languageSetting;
    QString decoder;
    bool reduceMotion = false;
    LoginStorage loginStorage = LoginStorage::unknown;
    std::optional<QString> databaseError;
    std::optional<qint64> databaseSizeBytes;
    DiagnosticsGuideSources guideSources;
    std::vector<DiagnosticsPlaylist> playlists;
    // The recent log lines (already redacted), oldest first.
    QStringList logLines;
    // Used for redaction only, never printed.
    QStringList privateStrings;

    // The report in its fixed layout; every line ends with a line feed.
    QString toText() const;
};

// What the collector reads, as one value so that tests give their own. The
// reads run one after another in the order of the fields; each one that
// throws is guarded by its default.
struct DiagnosticsInputs {
    QString appVersion;
    UtcMicros now{};
    DeviceProfile profile;
    FormFactor formFactor = FormFactor::desktop;
    // The credential store's "fallback in use"; a throw gives unknown.
    std::function<bool()> fallbackInUse;
    // The playlist at a position of the list (from 0, in list order); none
    // past the end.
    std::function<QCoro::Task<std::optional<Playlist>>(int index)> playlistAt;
    std::function<QCoro::Task<SectionState>(qint64 playlistId, Section section)> readSectionState;
    std::function<QCoro::Task<std::vector<CategoryRow>>(qint64 playlistId, Section section)> visibleCategories;
    std::function<QCoro::Task<qint64>()> databaseSizeBytes;
    std::function<QCoro::Task<std::vector<EpgSourceState>>()> guideSources;
    // The latest catalog job of the playlist this run; none when none.
    std::function<std::optional<DiagnosticsSyncJob>(qint64 playlistId)> lastSyncJob;
    std::function<QString()> locale;
    std::function<QString()> decoder;
    std::function<bool()> reduceMotion;
    // Private strings of the machine and this run.
    QString homeFolder;
    QString supportFolder;
    QString loginName;
    QStringList knownSecrets;
    QStringList logLines;
    // Renders the report (toText unless a test gives its own).
    std::function<QString(const DiagnosticsReport &)> render;
};

// A stable name of the failure's type ("DatabaseError", "StateError"),
// without its namespace; never the failure's message, which can carry an
// address. "UnknownError" for a failure that is not a std::exception.
QString failureTypeName(std::exception_ptr failure);

// Collects the report. Never fails for a failure of a read it guards.
QCoro::Task<DiagnosticsReport> collectDiagnostics(DiagnosticsInputs inputs);

// The private strings of a playlist: its name, user name, account user
// name, the address parts of its server and M3U addresses, its file path and
// file name, the address parts of its guide addresses and its user agent.
QStringList privateStringsOf(const Playlist &playlist);

// The report's text without any private string (4 characters or more, not
// made only of the report's own words), address or host name, then through
// the log redactor.
QString redactDiagnostics(const QString &text, const QStringList &privateStrings);

// The lowercase words of the report's own wording (computed once).
const QSet<QString> &reportWords();

// The two-line text that stands for a report whose rendering failed.
QString diagnosticsFailureText(const QString &typeName);

// The text a support request carries: collected, rendered (the failure
// text when rendering throws) and redacted.
QCoro::Task<QString> diagnosticsText(DiagnosticsInputs inputs);

// Sets the inputs' database reads (playlists, section states, categories,
// the file's size, the guide sources) to reads of `db`.
void useDatabaseReads(DiagnosticsInputs &in, std::shared_ptr<CatalogDatabase> db);

// The inputs of this installation, from the container: the database, the
// settings store, the credential store, the scheduler's progress feeds, the
// device profile and form factor, the app clock, the machine's folders and
// login name, this run's known secrets and recent log lines. Fails when a
// provider cannot be read.
DiagnosticsInputs diagnosticsInputsOf(ProviderContainer &container, QString appVersion);

// One computation of the diagnostics text, started when it is made: loading,
// then the redacted text, or failed with the type name of what stopped it (a
// provider of the container that cannot be read). Its readers drop it from
// the container when they leave and on Retry, so the next reader gets a
// fresh report.
class DiagnosticsTextJob : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };
    // `inputsOf` builds the inputs once the version label is known (tests
    // give their own; the default reads the container).
    using InputsOf = std::function<DiagnosticsInputs(QString appVersion)>;
    DiagnosticsTextJob(ProviderContainer &container, InputsOf inputsOf = {});
    ~DiagnosticsTextJob() override;

    State state() const { return state_; }
    const QString &text() const { return text_; }
    const QString &failure() const { return failure_; }

signals:
    void changed();

private:
    QCoro::Task<void> run(ScreenScope::Token alive);
    void finish(State state, QString text, QString failure);

    ProviderContainer &container_;
    InputsOf inputsOf_;
    State state_ = State::loading;
    QString text_;
    QString failure_;
    ScreenScope scope_;
    std::unique_ptr<QCoro::Task<void>> running_;
};

const Provider<DiagnosticsTextJob> &diagnosticsTextProvider();

} // namespace torvel
