/*
 * Backs the help page: it turns a fixed table of questions into localized rows, follows one
 * diagnostics job at a time, and routes button presses to navigation or to a copy or share action.
 * start() reads the device flags and then takes the job from the container; after that the job's
 * changed signal is passed on as reportChanged, and the report getters read the job's current
 * state on each call. Leaving and retrying both let go of the job and invalidate its provider, so
 * the next read gets a new report. A copy or share carries its own copy of the text, so a later
 * retry does not alter it.
 */
#include "ui/help/help_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "ui/help/diagnostics_report.h"
#include "ui/help/help_rules.h"
#include "ui/help/help_texts.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/route_table.h"

#include <QtCore/qnamespace.h>

#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

namespace torvel {

namespace {

enum class HelpFaqLink { none, categories, deviceInfo };

// Holds text keys instead of strings, so the table can be constexpr and the language is looked up
// at each read.
struct HelpFaqRow {
    HelpText question;
    HelpText answer;
    HelpFaqLink link;
};

// A row's position here is its model row, and openFaqLink() and the open flags use the same index.
// More than kCount entries would not compile, but fewer would silently leave value-initialized
// rows at the end.
constexpr HelpFaqRow kHelpFaqRows[HelpFaqModel::kCount] = {
    {HelpText::faq1Question, HelpText::faq1Answer, HelpFaqLink::none},
    {HelpText::faq2Question, HelpText::faq2Answer, HelpFaqLink::none},
    {HelpText::faq3Question, HelpText::faq3Answer, HelpFaqLink::none},
    {HelpText::faq4Question, HelpText::faq4Answer, HelpFaqLink::categories},
    {HelpText::faq5Question, HelpText::faq5Answer, HelpFaqLink::none},
    {HelpText::faq6Question, HelpText::faq6Answer, HelpFaqLink::deviceInfo},
    {HelpText::faq7Question, HelpText::faq7Answer, HelpFaqLink::none},
    {HelpText::faq8Question, HelpText::faq8Answer, HelpFaqLink::none},
    {HelpText::faq9Question, HelpText::faq9Answer, HelpFaqLink::none},
};

constexpr HelpText kHelpSteps[] = {HelpText::quickFixStep1, HelpText::quickFixStep2, HelpText::quickFixStep3,
                                   HelpText::quickFixStep4};

const QString kDeviceInfoLocation = QStringLiteral("/help/device");

QString helpFaqLinkLabel(const AppLocalizations &l10n, HelpFaqLink link)
{
    switch (link) {
    case HelpFaqLink::categories: return helpText(l10n, HelpText::manageCategories);
    case HelpFaqLink::deviceInfo: return helpText(l10n, HelpText::deviceInfoTitle);
    case HelpFaqLink::none: break;
    }
    return {};
}

} // namespace

// ---- questions ----

QVariant HelpFaqModel::data(const QModelIndex &index, int role) const
{
    // The one bounds check covers both the question table and open_, since each has kCount
    // entries.
    if (!index.isValid() || index.row() < 0 || index.row() >= kCount)
        return {};
    const HelpFaqRow &row = kHelpFaqRows[index.row()];
    // English stands in until setLocalizations() has been called.
    const AppLocalizations &l10n = l10n_ ? *l10n_ : appLocalizationsFor(AppLanguage::en);
    switch (role) {
    case QuestionRole: return helpText(l10n, row.question);
    case AnswerRole: return helpText(l10n, row.answer);
    case LinkLabelRole: return helpFaqLinkLabel(l10n, row.link);
    case ExpandedRole: return open_[size_t(index.row())];
    default: return {};
    }
}

QHash<int, QByteArray> HelpFaqModel::roleNames() const
{
    return {
        {QuestionRole, "question"}, {AnswerRole, "answer"}, {LinkLabelRole, "linkLabel"}, {ExpandedRole, "expanded"}};
}

void HelpFaqModel::setLocalizations(const AppLocalizations &l10n)
{
    // Languages are compared by address, and only the pointer is kept, so the object passed in has
    // to outlive its use here.
    if (l10n_ == &l10n)
        return;
    l10n_ = &l10n;
    // ExpandedRole is left out because a change of language keeps the open questions open.
    emit dataChanged(index(0), index(kCount - 1), {QuestionRole, AnswerRole, LinkLabelRole});
}

void HelpFaqModel::toggle(int row)
{
    if (row < 0 || row >= kCount)
        return;
    // Each row flips alone: opening one question does not close another.
    open_[size_t(row)] = !open_[size_t(row)];
    emit dataChanged(index(row), index(row), {ExpandedRole});
}

// ---- the copy and share actions ----

QCoro::Task<void> runDiagnosticsAction(ProviderContainer &container, const AppLocalizations &l10n, TextAction action,
                                       QString text, bool confirm)
{
    // The language and the snackbar as they are when the button was pressed.
    const QString copied = helpText(l10n, HelpText::diagnosticsCopied);
    // Both notices are built before the first co_await because l10n is a reference, which the
    // coroutine does not copy; reading it after a suspension would need it to live that long.
    const QString failed = helpText(l10n, HelpText::actionFailed);
    std::shared_ptr<SnackbarService> host;
    try {
        host = container.read(snackbarServiceProvider());
    } catch (const std::exception &) {
        // Without a snackbar the action still runs; only its notice is dropped.
        host.reset();
    }
    bool done = false;
    try {
        // An empty action is thrown into the same path as a failing one, so it is logged and gets
        // the failure notice too.
        if (!action)
            throw StateError("no action");
        // The action is a by-value parameter and so lives in this coroutine's frame, which keeps
        // what it captured alive until the awaited task ends.
        auto running = action(std::move(text));
        co_await running;
        done = true;
    } catch (...) {
        // Only the type name is logged, since a failure's message can carry an address.
        logLine(QStringLiteral("help: the diagnostics action failed: ") + failureTypeName(std::current_exception()));
    }
    if (!host)
        co_return;
    // A finished copy (confirm set) shows the copied notice, a finished share shows nothing, and a
    // failure of either shows the failure notice.
    if (done && confirm)
        host->replace(copied);
    else if (!done)
        host->replace(failed);
}

// ---- the page ----

HelpPageTexts HelpPageTexts::make(const AppLocalizations &l10n)
{
    HelpPageTexts t;
    t.title = helpText(l10n, HelpText::help);
    t.subtitle = helpText(l10n, HelpText::helpSubtitle);
    t.introTitle = helpText(l10n, HelpText::introTitle);
    t.introText = helpText(l10n, HelpText::introText);
    t.quickFixTitle = helpText(l10n, HelpText::quickFixTitle);
    t.quickFixText = helpText(l10n, HelpText::quickFixText);
    for (const HelpText step : kHelpSteps)
        t.steps << helpText(l10n, step);
    t.openDecoderLabel = helpText(l10n, HelpText::openDecoderSettings);
    t.faqTitle = helpText(l10n, HelpText::faqTitle);
    t.diagnosticsTitle = helpText(l10n, HelpText::diagnosticsTitle);
    t.diagnosticsMessage = helpText(l10n, HelpText::diagnosticsMessage);
    t.copyLabel = helpText(l10n, HelpText::copy);
    t.shareLabel = helpText(l10n, HelpText::share);
    t.deviceInfoTitle = helpText(l10n, HelpText::deviceInfoTitle);
    t.deviceInfoSubtitle = helpText(l10n, HelpText::deviceInfoRowSubtitle);
    return t;
}

const HelpPageTexts &HelpPageTexts::of(const L10nTexts *texts) { return textsMadeFor<HelpPageTexts>(texts); }

HelpPage::HelpPage(QObject *parent) : ScreenPage(parent), faq_(this) { faq_.setLocalizations(l10n()); }

HelpPage::~HelpPage()
{
    // Disconnecting comes first so that no change of the job reaches the page while it is being
    // torn down.
    QObject::disconnect(jobConnection_);
    job_.reset();
    dispose();
    // Nobody watches this report any more: the next visit collects a new one.
    if (started())
        container()->invalidate(diagnosticsTextProvider());
}

void HelpPage::languageChanged()
{
    faq_.setLocalizations(l10n());
    emit changed();
}

void HelpPage::start()
{
    ProviderContainer *c = container();
    try {
        tv_ = *c->read(formFactorProvider()) == FormFactor::tv;
    } catch (const std::exception &) {
        // An unreadable form factor counts as no television, so Share then depends on the share
        // sheet flag alone.
        tv_ = false;
    }
    try {
        shareSheet_ = *c->read(shareSheetAvailableProvider());
    } catch (const std::exception &) {
        // If this cannot be read, Share stays hidden.
        shareSheet_ = false;
    }
    followReport();
    emit changed();
}

void HelpPage::followReport()
{
    // The old job is let go before the new read, so there is at most one connection at a time.
    QObject::disconnect(jobConnection_);
    job_.reset();
    if (started()) {
        try {
            job_ = container()->read(diagnosticsTextProvider());
        } catch (...) {
            // job_ stays null here, which reportState() shows as Failed.
            logLine(QStringLiteral("help: the diagnostics report cannot start: ") +
                    failureTypeName(std::current_exception()));
        }
    }
    if (job_)
        jobConnection_ = connect(job_.get(), &DiagnosticsTextJob::changed, this, &HelpPage::reportChanged);
    // Emitted with or without a job, because the job's own signal only tells of changes made after
    // the connection.
    emit reportChanged();
}

HelpPage::ReportState HelpPage::reportState() const
{
    if (!job_)
        return ReportState::Failed;
    switch (job_->state()) {
    case DiagnosticsTextJob::State::loading: return ReportState::Loading;
    case DiagnosticsTextJob::State::failed: return ReportState::Failed;
    case DiagnosticsTextJob::State::ready: break;
    }
    return ReportState::Text;
}

QString HelpPage::reportText() const
{
    return job_ && job_->state() == DiagnosticsTextJob::State::ready ? job_->text() : QString();
}

bool HelpPage::reportReady() const { return job_ && job_->state() == DiagnosticsTextJob::State::ready; }

// Index 0 gives 1; widening before the addition keeps the largest int from overflowing.
QString HelpPage::stepNumber(int index) const { return isolateLtr(formatThousands(qint64(index) + 1)); }

bool HelpPage::twoColumns(qreal width) const { return helpColumns(width).twoColumns; }
qreal HelpPage::startColumnWidth(qreal width) const { return helpColumns(width).startWidth; }
qreal HelpPage::endColumnWidth(qreal width) const { return helpColumns(width).endWidth; }

qreal HelpPage::reportScrollTarget(int key, qreal view, qreal offset, qreal contentHeight) const
{
    // A view of 300 over content of 1000 can scroll from 0 to 700; content of 200 would give -100,
    // which is raised to 0 so the range never turns around.
    const LegalScrollRange range{0, std::max<qreal>(0, contentHeight - view)};
    const LegalScrollStep step = legalScrollStep(view, offset, std::nullopt, -offset, contentHeight, key, false, range);
    // NaN is not equal even to itself, so a caller has to test for it with isNaN and not with ==.
    return step.kind == LegalScrollKind::scrollTo ? step.offset : std::numeric_limits<qreal>::quiet_NaN();
}

void HelpPage::toggleFaq(int row) { faq_.toggle(row); }

void HelpPage::openFaqLink(int row)
{
    // The row comes from QML and indexes a plain array below, so it is checked first.
    if (row < 0 || row >= HelpFaqModel::kCount)
        return;
    switch (kHelpFaqRows[row].link) {
    case HelpFaqLink::categories: pushHelpLocation(container(), categoriesLocation()); break;
    case HelpFaqLink::deviceInfo: pushHelpLocation(container(), kDeviceInfoLocation); break;
    case HelpFaqLink::none: break;
    }
}

void HelpPage::openDecoderSettings() { pushHelpLocation(container(), QStringLiteral("/settings/playback")); }
void HelpPage::openDeviceInfo() { pushHelpLocation(container(), kDeviceInfoLocation); }

void HelpPage::retryReport()
{
    if (!started() || disposed())
        return;
    QObject::disconnect(jobConnection_);
    job_.reset();
    // This has to come before followReport(), whose read could otherwise return the job that has
    // already finished.
    container()->invalidate(diagnosticsTextProvider());
    followReport();
}

void HelpPage::copyReport() { runAction(copyTextActionProvider(), true); }
void HelpPage::shareReport() { runAction(shareTextActionProvider(), false); }

void HelpPage::runAction(const Provider<TextAction> &provider, bool confirm)
{
    // reportText() is empty until the job is ready, so without this check an early press would
    // copy or share an empty text.
    if (!started() || !reportReady())
        return;
    TextAction action;
    try {
        action = *container()->read(provider);
    } catch (const std::exception &) {
        action = nullptr; // the run reports the failure
    }
    // Runs on by itself; it takes the language and the snackbar before it starts.
    runDiagnosticsAction(*container(), l10n(), std::move(action), reportText(), confirm);
}

} // namespace torvel
