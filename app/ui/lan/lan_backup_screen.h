#pragma once
// The LAN backup page ("/backup/lan?direction=export|import"): it ties the
// page to the application's one LAN session controller in backup mode and
// assembles its parts, each with its own signal: the session (the start
// behind the firewall gate, the one request a phone makes through a
// LanBackupSession, which body shows and what the status chip reads), the
// export check dialog, the import review (mode, settings switch, its
// countdown, the restore behind a confirmation and the parental PIN), the
// code with its countdown ring, the network row and the connection help
// (opened once on its own when no phone comes). The page stops the session
// in the background (not during a restore) and when it closes, and says
// where the focus goes after the next frame. QML only draws it.

#include "backup/backup_service.h"
#include "frame/l10n/l10n_bridge.h"
#include "lan/lan_backup_session.h"
#include "parental/pin_purpose.h"
#include "ui/backup/backup_values.h"
#include "ui/kit/dialog_service.h"
#include "ui/lan/lan_backup_rules.h"
#include "ui/lan/lan_export_check_dialog.h"
#include "ui/lan/lan_page_parts.h"
#include "ui/lan/lan_page_texts.h"
#include "ui/lan/lan_screen_page.h"
#include "ui/routes/route_params.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// What the page acts with beyond the services of a LAN page.
struct LanBackupActions {
    // A confirmation dialog: true when confirmed.
    std::function<QCoro::Task<bool>(DialogRequest)> confirm;
    // The parental PIN when parental control is on: true to go on.
    std::function<QCoro::Task<bool>(PinPurpose)> confirmPin;
    std::function<bool()> use24Hour;
};

struct LanBackupScreenServices {
    PairingScreenServices pairing;
    LanBackupActions actions;
};

// Which body the page shows, in this order.
enum class LanBackupBody { preparing, waiting, review, panel };
TORVEL_ENUM_TABLE(LanBackupBody, {preparing, u"preparing"}, {waiting, u"waiting"}, {review, u"review"},
                  {panel, u"panel"});

// The backup session as the page shows it: the direction, the start behind
// the firewall gate, the LanBackupSession of the phone's one request, which
// body shows (and the panel's texts), the status chip and the steps; "Done"
// goes back, or to Backup and restore.
class LanBackupSessionPart : public torvel::LanSessionPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN backup page")
    Q_PROPERTY(QString direction READ directionName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(torvel::PairingPanelView panel READ panel NOTIFY changed)
    // The status chip: empty text for none; its object name after its tone.
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString chipKey READ chipKey NOTIFY changed)
    Q_PROPERTY(torvel::LanTones::Tone chipTone READ chipTone NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
public:
    enum class Body {
        Preparing = int(LanBackupBody::preparing),
        Waiting = int(LanBackupBody::waiting),
        Review = int(LanBackupBody::review),
        Panel = int(LanBackupBody::panel),
    };
    Q_ENUM(Body)

    LanBackupSessionPart(LanPageLink link, const PairingScreenServices &services, QObject *parent = nullptr);

    void open(LanBackupDirection direction) { direction_ = direction; }
    // Follows `controller` through a new LanBackupSession.
    void bind(LanSessionController *controller);
    // Ends the LanBackupSession.
    void release();
    // The controller or a phone moved the session on.
    void refresh() { emit changed(); }

    LanBackupDirection direction() const { return direction_; }
    QString directionName() const { return enumText(direction_); }
    QString title() const;
    LanBackupBody pageBody() const;
    Body body() const { return Body(int(pageBody())); }
    QString bodyName() const { return enumText(pageBody()); }
    PairingPanelView panel() const;
    std::optional<LanBackupStatusLine> statusLine() const;
    QString chipText() const;
    QString chipKey() const;
    LanTones::Tone chipTone() const;
    QStringList steps() const;
    LanBackupSession *session() const { return session_; }
    // The phone that claimed the session in this waiting period.
    std::optional<QString> claimedPeer() const { return claimedPeer_; }
    void setClaimedPeer(std::optional<QString> peer) { claimedPeer_ = std::move(peer); }

    Q_INVOKABLE void finish() override;

protected:
    LanMode sessionMode() const override { return LanMode::backup; }

private:
    LanBackupDirection direction_ = LanBackupDirection::export_;
    QPointer<LanBackupSession> session_;
    std::optional<QString> claimedPeer_;
};

// The export check dialog: open while the session asks the user to check
// the phone's digits.
class LanExportPart : public torvel::LanPagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN backup page")
    // The open export check dialog, or null.
    Q_PROPERTY(torvel::LanExportCheckDialog *checkDialog READ checkDialog NOTIFY changed)
public:
    LanExportPart(LanPageLink link, const PairingScreenServices &services, QObject *parent = nullptr);

    LanExportCheckDialog *checkDialog() const { return checkDialog_; }
    // Opens the dialog over `session` (when none is open).
    void open(LanBackupSession *session);
    void close();

signals:
    // The dialog finished: the page places the focus.
    void finished();

private:
    QPointer<LanExportCheckDialog> checkDialog_;
};

// A phone's backup before it is restored: its contents and source, how to
// restore (merge or replace), whether settings come too, the countdown to
// the rejection, the restore behind a confirmation (replace) and the
// parental PIN, and the rejection.
class LanImportReviewPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the LAN backup page")
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(torvel::BackupContentsView contents READ contents NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY changed)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY changed)
    Q_PROPERTY(bool settingsSwitchShown READ settingsSwitchShown NOTIFY changed)
    Q_PROPERTY(bool includeSettings READ includeSettings NOTIFY changed)
    Q_PROPERTY(bool restoring READ restoringShown NOTIFY changed)
    Q_PROPERTY(bool pinNeeded READ pinNeeded NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView pinNotice READ pinNotice NOTIFY changed)
    Q_PROPERTY(QString countdown READ countdown NOTIFY changed)
public:
    static constexpr qint64 kReviewLimitMs = 120'000;

    LanImportReviewPart(LanPageLink link, const LanBackupActions &services, QObject *parent = nullptr);

    // Reviews the backups of `session`.
    void follow(LanBackupSession *session) { session_ = session; }
    // A new backup to review: merge, no settings, a fresh countdown.
    void renew();
    // One second of the review went by.
    void tick() { ++elapsedSeconds_; }
    void relabel() { emit changed(); }
    void refresh() { emit changed(); }
    // Called once a restore returned, before the review shows it.
    std::function<void()> restored;

    int generation() const { return generation_; }
    QString key() const { return QStringLiteral("lan-import-review-%1").arg(generation_); }
    BackupContentsView contents() const;
    QString source() const;
    QVariantList modeOptions() const;
    int modeIndex() const { return int(restoreMode_); }
    RestoreMode restoreMode() const { return restoreMode_; }
    QString modeHelp() const;
    bool settingsSwitchShown() const;
    bool includeSettings() const { return includeSettings_; }
    bool restoringShown() const;
    bool restoreRunning() const { return restoring_; }
    bool pinNeeded() const;
    BackupNoticeView pinNotice() const;
    QString countdown() const;
    // The review's time left, whole seconds, never below zero.
    qint64 remainingMs() const;

    Q_INVOKABLE void setModeIndex(int index);
    Q_INVOKABLE void setIncludeSettings(bool on);
    Q_INVOKABLE void restore();
    Q_INVOKABLE void reject();

signals:
    void changed();

private:
    QCoro::Task<void> restoreRun();

    LanPageLink link_;
    const LanBackupActions &services_;
    QPointer<LanBackupSession> session_;
    RestoreMode restoreMode_ = RestoreMode::merge;
    bool includeSettings_ = false;
    bool restoring_ = false;
    int generation_ = 0;
    qint64 elapsedSeconds_ = 0;
};

// The LAN backup page: the LAN page with the backup session, the export
// check and the import review.
class LanBackupPage : public torvel::LanScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::LanBackupTexts labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(torvel::LanBackupSessionPart *session READ session CONSTANT)
    Q_PROPERTY(torvel::LanExportPart *exportCheck READ exportCheck CONSTANT)
    Q_PROPERTY(torvel::LanImportReviewPart *review READ review CONSTANT)

public:
    explicit LanBackupPage(QObject *parent = nullptr);
    ~LanBackupPage() override;

    // Opens over given services (tests, and start()).
    void open(LanBackupScreenServices services, LanBackupDirection direction);

    LanBackupTexts labels() const { return LanBackupTexts::of(texts()); }
    LanBackupSessionPart *session() const { return session_; }
    LanExportPart *exportCheck() const { return export_; }
    LanImportReviewPart *review() const { return review_; }
    bool pauseDeferred() const { return pauseDeferred_; }

    void didChangeAppLifecycleState(PairingLifecycle state) override;

protected:
    void startOn(PairingScreenServices services, const RouteArgs &args) override;
    // The code's ring and the review's countdown.
    void ringTicked() override;
    void bindParts(LanSessionController *controller) override;
    void onControllerChanged() override;
    void onServerEvent(const LanServerEvent &event) override;
    void relabelParts() override { review_->relabel(); }
    void closeParts() override;
    ShownBody shownBody() const override;
    QStringList helpFocusKeys(bool helpVisible) const override;
    bool dialogAbove() const override { return export_->checkDialog() != nullptr; }

private:
    void onSessionChanged();
    void pauseStop();
    void afterRestore();

    LanBackupActions actions_;
    LanBackupSessionPart *session_ = nullptr;
    LanExportPart *export_ = nullptr;
    LanImportReviewPart *review_ = nullptr;
    LanBackupStage lastStage_ = LanBackupStage::idle;
    bool pauseDeferred_ = false;
};

} // namespace torvel
