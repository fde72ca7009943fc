#pragma once
// What the update panel shows for a status, as a plain function: icon,
// title, message, release notes, size, lines, buttons, progress, the site
// address of the update-required page, and whether the message is
// announced. The panel and the update-required page only draw it.

#include "update/update_controller.h"
#include "update/update_status.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace torvel {

class AppLocalizations;

// What a button of the panel does.
enum class UpdatePanelActionKind { startInstall, later, back, openSettings, cancelDownload, check, openSite };

struct UpdatePanelAction {
    QString label;
    UpdatePanelActionKind kind = UpdatePanelActionKind::back;
    bool primary = false;
    bool initialFocus = false;
    QString icon; // a kit icon name, or empty
    friend bool operator==(const UpdatePanelAction &, const UpdatePanelAction &) = default;
};

struct UpdatePanelView {
    QString icon;
    QString title;
    std::optional<QString> message;
    std::optional<QString> notes;
    std::optional<QString> detail;
    QStringList lines;
    QList<UpdatePanelAction> actions;
    std::optional<double> progress; // none: an indeterminate indicator
    bool busy = false;              // a progress indicator is shown
    std::optional<QUrl> siteAddress;
    bool live = false;
    // The view is the update-required page (the panel on the update page
    // with no release to offer).
    bool requiredPage = false;
    friend bool operator==(const UpdatePanelView &, const UpdatePanelView &) = default;
};

struct UpdatePanelContext {
    bool working = true;   // false for the no-op updater
    bool closable = false; // hosted by the sheet
    UpdateDeviceFacts device;
    std::optional<QUrl> siteAddress; // of the update-required page
};

UpdatePanelView updatePanelView(const UpdateStatus &status, const UpdatePanelContext &context,
                                const AppLocalizations &l10n);
UpdatePanelView updateRequiredPageView(bool checking, bool television, const std::optional<QUrl> &siteAddress,
                                       const AppLocalizations &l10n);

// The note for the language's code when not blank, else the English one
// when not blank, else the first one in the document that is not blank.
std::optional<QString> releaseNotesFor(const ReleaseManifest &release, const QString &languageCode);

// The percentage of a download (received × 100 ÷ total, 0 to 100; 0 when
// the total is not above 0).
int downloadPercent(qint64 received, qint64 total);

} // namespace torvel
