#pragma once
// The texts of the LAN pairing area's screens: the firewall dialog, its
// repair confirmation and its outcome lines.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class LanText {
    firewallTitleFirstTime,
    firewallTitleProblem,
    firewallExplainer,
    firewallChecking,
    firewallPublicTitle,
    firewallPublicText,
    firewallOpenSettings,
    firewallBlockedTitle,
    firewallBlockedText,
    firewallFix,
    firewallFixing,
    firewallFixed,
    firewallFixedSwitchNetwork,
    firewallFixCancelled,
    firewallFixFailed,
    firewallNotNow,
    firewallContinue,
    firewallFixConfirmTitle,
    firewallFixConfirmText,
    firewallFixCancel,
    firewallFixNow,
};

TORVEL_TEXT_CATALOGUE_OF(LanText);

inline QString lanText(const AppLocalizations &l10n, LanText text) { return catalogueText(l10n, text); }

} // namespace torvel
