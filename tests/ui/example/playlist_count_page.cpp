/*
 * Reads the saved playlists once when the page starts and turns the answer into a count line and a
 * state. start() hands the reading coroutine to run(), whose callback apply() keeps the answer in
 * shown_, fills the part and then moves state_ out of Loading. A language change rebuilds the line
 * from shown_ without another read.
 */
#include "ui/example/playlist_count_page.h"

#include "data/read_providers.h"
#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "frame/redact.h"
#include "sources/playlists_dao.h"
#include "ui/kit/kit_texts.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include <QCoroTask>

#include <exception>
#include <memory>

namespace torvel {

namespace {

// The flow holds the database, never the page: none when the read failed.
QCoro::Task<std::optional<int>> countPlaylists(std::shared_ptr<CatalogDatabase> catalog)
{
    try {
        // catalog is a by-value parameter and so lives in the coroutine frame: the database stays
        // alive while the co_await below is suspended.
        PlaylistsDao playlists(*catalog);
        const QList<Playlist> saved = co_await playlists.listPlaylists();
        co_return int(saved.size());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("playlist count: the read failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
        co_return std::nullopt;
    }
}

} // namespace

PlaylistCountTexts PlaylistCountTexts::make(const AppLocalizations &l10n)
{
    return {.title = catalogueText(l10n, PlaylistsText::tabTitle),
            .failed = catalogueText(l10n, KitText::errorTitle),
            .back = catalogueText(l10n, KitText::back)};
}

void PlaylistCountPart::show(int count, const AppLocalizations &l10n)
{
    // The line is compared too, because a language change keeps the count, say 2, while its words
    // change. A first count of 0 also gets through, as line_ starts empty.
    const QString line = l10n.itemCountText(count);
    if (count == count_ && line == line_)
        return;
    count_ = count;
    line_ = line;
    emit changed();
}

PlaylistCountPage::PlaylistCountPage(QObject *parent) : ScreenPage(parent) {}

void PlaylistCountPage::start()
{
    run(countPlaylists(container()->read(catalogReaderProvider())), [this](std::optional<int> count) { apply(count); });
}

void PlaylistCountPage::apply(std::optional<int> count)
{
    shown_ = count;
    // The part is filled before stateChanged goes out, so a handler that sees Ready already reads
    // the new count. A failed read leaves the part untouched.
    if (count)
        count_.show(*count, l10n());
    const State state = count ? State::Ready : State::Failed;
    if (state != state_) {
        state_ = state;
        emit stateChanged();
    }
}

void PlaylistCountPage::languageChanged()
{
    // Before an answer, or after a failed read, there is no count to translate and only the labels
    // are announced; labels() builds them anew on each call.
    if (shown_)
        count_.show(*shown_, l10n());
    emit labelsChanged();
}

void PlaylistCountPage::back()
{
    ProviderContainer *c = container();
    if (!c)
        return;
    const std::shared_ptr<AppRouter> router = c->read(appRouterProvider());
    if (router->canPop())
        router->pop();
}

} // namespace torvel
