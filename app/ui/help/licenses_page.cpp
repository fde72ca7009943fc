/*
 * Drives a list of library notices and the text of the one that is open. start() fetches the
 * services and starts the list; open() then builds a new paragraph model whose stream loads that
 * entry's text. The width and the reading flag together decide whether list and text stand side by
 * side or take turns, and handleBack leads from the text to the list when they take turns.
 */
#include "ui/help/licenses_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/package_info.h"
#include "ui/help/help_texts.h"
#include "ui/kit/ui_services.h"

#include <QCoroAsyncGenerator>

namespace torvel {

const Provider<NoticeTextSource> &noticeTextSourceProvider()
{
    static const Provider<NoticeTextSource> provider("noticeTextSource", [](ProviderRef &) {
        return std::make_shared<NoticeTextSource>(NoticeTextSource{&loadNoticeText});
    });
    return provider;
}

// From kLicensesSideBySideWidth upwards the reading flag has no effect. Below it the last two
// flags are opposites, so exactly one of them is set.
LicensesLayout licensesLayoutFor(qreal width, bool reading)
{
    if (width >= kLicensesSideBySideWidth)
        return {true, true, true};
    return {false, !reading, reading};
}

namespace {

enum LicensesRole { NamesRole = Qt::UserRole + 1, ParagraphRole };

QCoro::AsyncGenerator<std::vector<LibraryNotice>> licensesEntryStream()
{
    // Registration comes first, as the list is empty until then; repeated runs of the stream do
    // not read the index again.
    registerLibraryNotices();
    std::vector<LibraryNotice> notices = libraryNotices();
    co_yield notices;
}

// The parameters are taken by value because the generator outlives the call that creates it:
// references could dangle by the time the text arrives. The shared pointer keeps the source alive
// during the wait.
QCoro::AsyncGenerator<std::vector<NoticeParagraphRow>> licensesParagraphStream(std::shared_ptr<NoticeTextSource> source,
                                                                               LibraryNotice entry, int entryIndex)
{
    auto loading = source->load(std::move(entry));
    const NoticeText text = co_await loading;
    std::vector<NoticeParagraphRow> rows;
    rows.reserve(size_t(text.paragraphs.size()));
    for (int i = 0; i < text.paragraphs.size(); ++i)
        rows.push_back({entryIndex, i, text.paragraphs.at(i)});
    co_yield rows;
}

QString licensesEntryNames(const LibraryNotice &notice) { return notice.names.join(QStringLiteral(", ")); }

} // namespace

LicensesPage::LicensesPage(QObject *parent) : ScreenPage(parent)
{
    // The joined names serve as both the row's key and its text, so two entries with the same
    // names would have the same key.
    entries_ = new WatchListModel<LibraryNotice>(
        {.source = [](int) { return licensesEntryStream(); },
         .key = [](const LibraryNotice &n) { return licensesEntryNames(n); },
         .roles = {{NamesRole, "names"}},
         .data = [](const LibraryNotice &n, int) -> QVariant { return licensesEntryNames(n); }},
        this);
}

LicensesPage::~LicensesPage() = default;

void LicensesPage::start()
{
    ProviderContainer *c = container();
    // open() does nothing until source_ is set, so it is fetched before the list starts.
    source_ = c->read(noticeTextSourceProvider());
    tv_ = *c->read(formFactorProvider()) == FormFactor::tv;
    package_ = c->read(packageInfoProvider());
    scope().own(connect(package_.get(), &PackageInfoFeed::changed, this, [this] { readVersion(); }));
    // The signal reports only later changes, so a version that is already known has to be read
    // once here.
    readVersion();
    entries_->start();
}

void LicensesPage::readVersion()
{
    const std::optional<PackageInfo> &info = package_->latest();
    // The isolate keeps the version's left-to-right order within right-to-left text. Until the
    // package details arrive the text is empty.
    const QString text = info ? isolateLtr(versionLabelOf(*info)) : QString();
    if (text == versionText_)
        return;
    versionText_ = text;
    emit versionChanged();
}

QString LicensesPage::openTitle() const
{
    const auto &rows = entries_->rows();
    // A negative open_ means that nothing is open; the upper bound guards against a list with
    // fewer rows.
    return open_ >= 0 && open_ < int(rows.size()) ? licensesEntryNames(rows[size_t(open_)]) : QString();
}

void LicensesPage::setWidth(qreal width)
{
    if (width == width_)
        return;
    // The layout is compared before and after, so resizing without crossing the threshold sends no
    // signal.
    const LicensesLayout before = layout();
    width_ = width;
    if (layout() != before)
        emit layoutChanged();
}

void LicensesPage::setReading(bool reading)
{
    const LicensesLayout before = layout();
    // The flag is stored even when the wide layout hides its effect. After an entry is opened
    // there, narrowing the page gives {false, false, true} and keeps the reader on the text.
    reading_ = reading;
    if (layout() != before)
        emit layoutChanged();
}

LicensesLabels LicensesPage::labels() const
{
    const AppLocalizations &l10n = localizationsOf(texts());
    LicensesLabels labels;
    labels.title = helpText(l10n, HelpText::openSourceLicences);
    labels.appName = QStringLiteral("Torvel Player");
    labels.licenceLine = helpText(l10n, HelpText::licenceLine);
    labels.choose = helpText(l10n, HelpText::licencesChoose);
    labels.unreadable = helpText(l10n, HelpText::licencesUnreadable);
    return labels;
}

void LicensesPage::open(int index)
{
    const auto &rows = entries_->rows();
    if (disposed() || !source_ || index < 0 || index >= int(rows.size()))
        return;
    if (paragraphs_)
        paragraphs_->deleteLater();
    open_ = index;
    // A copy, because the source function keeps the entry beyond this call and must not depend on
    // the list's rows.
    const LibraryNotice entry = rows[size_t(index)];
    paragraphs_ = new WatchListModel<NoticeParagraphRow>(
        {.source = [source = source_, entry, index](int) { return licensesParagraphStream(source, entry, index); },
         .key = [](const NoticeParagraphRow &r) { return QStringLiteral("%1:%2").arg(r.entry).arg(r.index); },
         .roles = {{ParagraphRole, "paragraph"}},
         .data = [](const NoticeParagraphRow &r, int) -> QVariant { return r.text; }},
        this);
    paragraphs_->start();
    // Sent before the switch to reading, so the new title and model are in place when the text
    // comes into view.
    emit openChanged();
    setReading(true);
}

void LicensesPage::retry()
{
    if (paragraphs_)
        paragraphs_->retry();
}

bool LicensesPage::handleBack()
{
    // False means that nothing was done here: side by side there is no text to close, and in the
    // list there is nothing to go back to.
    if (disposed() || layout().sideBySide || !reading_)
        return false;
    // The list is brought back before the focus request, so that the entry it names is on display
    // again. open_ keeps its value.
    setReading(false);
    if (open_ >= 0)
        emit focusEntryRequested(open_);
    return true;
}

} // namespace torvel
