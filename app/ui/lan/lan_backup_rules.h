#pragma once
// The LAN backup screen's rules that need no window: the status chip under
// the address (text and tone from the session's stage) and the result page
// once the session is done.

#include "backup/backup_service.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "lan/lan_backup_session.h"

#include <QString>

#include <optional>

namespace torvel {

enum class LanBackupTone { busy, ok, problem };
TORVEL_ENUM_TABLE(LanBackupTone, {busy, u"busy"}, {ok, u"ok"}, {problem, u"problem"});

struct LanBackupStatusLine {
    QString text;
    LanBackupTone tone = LanBackupTone::ok;
    bool operator==(const LanBackupStatusLine &) const = default;
};

// What the chip reads of the session.
struct LanBackupStatusInputs {
    LanBackupStage stage = LanBackupStage::idle;
    std::optional<QString> failureCode;
    bool lockedOut = false;
    bool rejectedByTimeout = false;
    // The phone that claimed the session, else the session's peer.
    std::optional<QString> peer;
};

// None when no chip shows.
std::optional<LanBackupStatusLine> lanBackupStatusLine(const AppLocalizations &l10n, const LanBackupStatusInputs &in);

struct LanBackupResultView {
    QString title;
    QString text;
    // Line-broken summary of a restore; empty otherwise.
    QString detail;
    bool operator==(const LanBackupResultView &) const = default;
};

// The result page of a done session: by the kind of the request it
// finished (none: the phone finished on its own).
LanBackupResultView lanBackupResultView(const AppLocalizations &l10n, std::optional<LanRequestKind> kind,
                                        const std::optional<RestoreSummary> &summary);

} // namespace torvel
