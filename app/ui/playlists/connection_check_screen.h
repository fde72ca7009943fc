#pragma once
// The connection check page ("/account/check", optional playlistId; the
// active playlist without it): the five checks of one playlist, started
// after the page's first frame, once per playlist, with each item's status,
// time and what a failure means. "Run again" replaces the run; a change of
// the active playlist drops the run and checks the new one; leaving the page
// cancels the checks still running.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "sources/connection_check.h"
#include "ui/playlists/connection_check_screen_rules.h"
#include "ui/playlists/playlist_details_screen.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class AppRouter;
class ProviderContainer;

// One item's row.
class CheckRowView {
    Q_GADGET
    QML_VALUE_TYPE(checkRow)
    // "internet", "api", "playlist", "catalog" or "images".
    Q_PROPERTY(QString item MEMBER item CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    // Empty when the row has none.
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    // "pending", "running", "ok", "failed", "timedOut" or "skipped".
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString chipText MEMBER chipText CONSTANT)
    Q_PROPERTY(QString chipIcon MEMBER chipIcon CONSTANT)
    Q_PROPERTY(int chipTone MEMBER chipTone CONSTANT)
    // Empty without a result and for a skipped one.
    Q_PROPERTY(QString time MEMBER time CONSTANT)

public:
    QString item;
    QString label;
    QString icon;
    int tone = 0;
    QString detail;
    QString status;
    QString chipText;
    QString chipIcon;
    int chipTone = 0;
    QString time;
    bool operator==(const CheckRowView &) const = default;
};

class CheckSummaryView {
    Q_GADGET
    QML_VALUE_TYPE(checkSummary)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(bool toned MEMBER toned CONSTANT)
    Q_PROPERTY(bool filled MEMBER filled CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)

public:
    int tone = 0;
    bool toned = false;
    bool filled = false;
    QString icon;
    QString title;
    QString message;
    bool operator==(const CheckSummaryView &) const = default;
};

// The five rows in item order, whatever order the results came in.
QVariantList checkRows(const AppLocalizations &l10n, const CheckResults &results, bool running);

class ConnectionCheckPage : public torvel::PlaylistPage {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConnectionCheckPage)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString noPlaylistTitle READ noPlaylistTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY textsChanged)
    Q_PROPERTY(QString addPlaylistLabel READ addPlaylistLabel NOTIFY textsChanged)
    Q_PROPERTY(QString runAgainLabel READ runAgainLabel NOTIFY textsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(torvel::CheckSummaryView summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    // The page's body: the skeleton, the read error, no playlist, or the
    // check of one.
    enum class Body { Loading, Failed, Empty, Check };
    Q_ENUM(Body)

    explicit ConnectionCheckPage(QObject *parent = nullptr);
    ~ConnectionCheckPage() override;

    QString title() const;
    QString noPlaylistTitle() const;
    QString emptyMessage() const;
    QString addPlaylistLabel() const;
    QString runAgainLabel() const;
    Body body() const;
    bool running() const { return running_; }
    CheckSummaryView summary() const;
    QVariantList rows() const;
    const CheckResults &results() const { return results_; }

    Q_INVOKABLE static bool buttonInline(double cardWidth) { return checkButtonInline(cardWidth); }
    Q_INVOKABLE static bool timeInline(double screenWidth) { return checkTimeInline(screenWidth); }

    // Starts a new run of the shown playlist (not while one runs).
    Q_INVOKABLE void runAgain();

protected:
    void startPage(ProviderContainer &container) override;
    void onChoice(const std::optional<Playlist> &before) override;

private:
    void startRun();
    void dropRun();

    std::shared_ptr<ConnectionCheck> check_;
    CheckResults results_;
    bool running_ = false;
    std::optional<qint64> lastStartedPlaylistId_;
    std::unique_ptr<ConnectionCheckRun> run_;
};

} // namespace torvel
