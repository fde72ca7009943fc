/*
 * Joins the four parts into one screen. The parts do not know each other: they ask the page
 * through their link whether they may act, and what one does to another passes through the
 * connections made here. They exist from construction on, but canAct stays false until begin() has
 * taken the services, either from start() or from the constructor that is given them.
 */
#include "ui/backup/backup_page.h"

#include "ui/backup/backup_texts.h"

namespace torvel {

namespace {

const QString kLanExport = QStringLiteral("/backup/lan");
const QString kLanImport = QStringLiteral("/backup/lan?direction=import");

} // namespace

BackupPage::BackupPage(QObject *parent) : ScreenPage(parent)
{
    // The functions are asked at each use, so the parts see the language and the state of that
    // moment, not those of construction.
    const BackupPartLink link{services_, scope(), [this]() -> const AppLocalizations & { return l10n(); },
                              [this] { return canAct(); }, [this] { return focusFollowsKeys(); }};
    export_ = new BackupExportPart(link, this);
    restore_ = new BackupRestorePart(link, this);
    saved_ = new BackupSavedPart(link, this);
    safety_ = new BackupSafetyPart(link, this);

    // Each part's texts follow the language; canExport follows canAct.
    connect(this, &ScreenPage::textsChanged, export_, &BackupExportPart::changed);
    connect(this, &ScreenPage::textsChanged, restore_, &BackupRestorePart::changed);
    connect(this, &ScreenPage::textsChanged, restore_, &BackupRestorePart::choiceChanged);
    connect(this, &ScreenPage::textsChanged, saved_, &BackupListPart::changed);
    connect(this, &ScreenPage::textsChanged, safety_, &BackupListPart::changed);
    connect(this, &BackupPage::stateChanged, export_, &BackupExportPart::changed);

    // A part that starts or ends an action changes canAct.
    connect(export_, &BackupExportPart::actionsChanged, this, &BackupPage::stateChanged);
    connect(restore_, &BackupRestorePart::actionsChanged, this, &BackupPage::stateChanged);
    connect(safety_, &BackupSafetyPart::actionsChanged, this, &BackupPage::stateChanged);
    connect(restore_, &BackupRestorePart::focusBlockRequested, this, &BackupPage::focusBlockRequested);
    connect(safety_, &BackupSafetyPart::focusBlockRequested, this, &BackupPage::focusBlockRequested);

    // What one part's outcome changes in another.
    connect(export_, &BackupExportPart::savedOnDevice, saved_, [this] { saved_->refresh(); });
    connect(restore_, &BackupRestorePart::safetyCopyMade, safety_, [this] { safety_->refresh(); });
    connect(saved_, &BackupSavedPart::openRequested, restore_,
            [this](const SavedBackup &entry) { restore_->readSaved(entry); });
    connect(safety_, &BackupSafetyPart::undoSpent, restore_, &BackupRestorePart::undoSpent);
}

BackupPage::BackupPage(BackupPageServices services, QObject *parent) : BackupPage(parent)
{
    begin(std::move(services));
}

// Disposes while the object is still a BackupPage: a virtual call from the base class's destructor
// would not reach disposing() below.
BackupPage::~BackupPage() { dispose(); }

void BackupPage::start() { begin(backupPageServicesOf(*container(), this)); }

void BackupPage::begin(BackupPageServices services)
{
    services_ = std::move(services);
    // The defaults must stand before the lists begin, as BackupListPart::begin() dereferences the
    // clock.
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (!services_.afterFrame)
        services_.afterFrame = [this](std::function<void()> callback) {
            scope().singleShot(std::chrono::milliseconds(0), std::move(callback));
        };
    begun_ = true;
    safety_->begin();
    // Elsewhere the saved list never begins, so its refresh() returns at once.
    if (tv())
        saved_->begin();
    emit stateChanged();
    emit export_->changed();
    // The restore part is not connected to stateChanged, so it is told directly that the services
    // are there.
    emit restore_->changed();
}

void BackupPage::disposing()
{
    safety_->forget();
    saved_->forget();
    restore_->forget();
    export_->forget();
}

BackupLabels BackupPage::labels() const { return backupLabels(l10n()); }

bool BackupPage::canAct() const
{
    // An action in any one part blocks them all: while export_ runs, for example, the restore
    // part's link answers false as well.
    return begun_ && !export_->exporting() && !safety_->undoing() && !importPhaseBusy(restore_->importPhase());
}

bool BackupPage::showSaved() const
{
    // The list shows before a file is opened and again once its import has ended, well or not;
    // every phase between hides it.
    const ImportPhase phase = restore_->importPhase();
    return tv() && (phase == ImportPhase::idle || phase == ImportPhase::done || phase == ImportPhase::failed);
}

void BackupPage::usePhone()
{
    if (canAct() && services_.push)
        services_.push(kLanExport);
}

void BackupPage::usePhoneToImport()
{
    // The same screen as for an export; only the query in the route tells it the direction.
    if (canAct() && services_.push)
        services_.push(kLanImport);
}

} // namespace torvel
