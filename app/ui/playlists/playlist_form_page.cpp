/*
 * Runs the pages that add or edit a playlist. Once the location and texts are set, start()
 * resolves the route: an add route makes its form at once, while the edit route first makes a
 * loader and builds the form when that loader reports a ready playlist. view() derives what is
 * shown from those two pointers, so there is no separate state to keep in step. A save, Back and
 * Cancel end at the router, which is held weakly and locked for each use. The add page is simpler:
 * it turns a width and the file picker's availability into cards and rows.
 */
#include "ui/playlists/playlist_form_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/add_playlist_options.h"
#include "ui/playlists/playlist_form_services.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace torvel {

PlaylistFormLabels playlistFormLabels(const AppLocalizations &l10n)
{
    const auto t = [&l10n](PlaylistsText text) { return catalogueText(l10n, text); };
    PlaylistFormLabels out;
    out.linkFilledNotice = playlistBannerView(
        {.kind = PlaylistBannerKind::success, .icon = QStringLiteral("link"), .title = t(PlaylistsText::linkFilled)});
    out.linkRefusedNotice = playlistBannerView(
        {.kind = PlaylistBannerKind::info, .icon = QStringLiteral("info"), .title = t(PlaylistsText::linkRefused)});
    out.noPickerNotice = playlistBannerView({.kind = PlaylistBannerKind::info,
                                             .icon = QStringLiteral("folderOff"),
                                             .title = t(PlaylistsText::noPicker),
                                             .message = t(PlaylistsText::noPickerMessage),
                                             .actionLabel = t(PlaylistsText::useLink),
                                             .action = BannerAction::useLink});
    out.connection = t(PlaylistsText::connection);
    out.server = t(PlaylistsText::server);
    out.serverHint = t(PlaylistsText::serverHint);
    out.username = t(PlaylistsText::username);
    out.password = t(PlaylistsText::password);
    // The hint repeats the password label by default; labels() replaces it when the form edits a
    // stored playlist.
    out.passwordHint = out.password;
    out.showPassword = t(PlaylistsText::showPassword);
    out.m3uLink = t(PlaylistsText::m3uLink);
    out.m3uLinkHint = t(PlaylistsText::m3uLinkHint);
    out.chooseFile = t(PlaylistsText::chooseFile);
    out.chooseAnother = t(PlaylistsText::chooseAnother);
    out.details = t(PlaylistsText::details);
    out.name = t(PlaylistsText::name);
    out.nameHint = t(PlaylistsText::nameHint);
    out.guide = t(PlaylistsText::guide);
    out.guideHint = t(PlaylistsText::guideHint);
    out.addEpg = t(PlaylistsText::addEpg);
    out.removeEpg = t(PlaylistsText::removeEpg);
    out.playback = t(PlaylistsText::playback);
    out.userAgent = t(PlaylistsText::userAgent);
    out.customUaHint = t(PlaylistsText::customUaHint);
    out.encoding = t(PlaylistsText::encoding);
    out.advanced = t(PlaylistsText::advanced);
    out.liveFormat = t(PlaylistsText::liveFormat);
    out.badCert = t(PlaylistsText::badCert);
    out.badCertSub = t(PlaylistsText::badCertSub);
    out.refresh = t(PlaylistsText::refresh);
    out.catchupStyle = t(PlaylistsText::catchupStyle);
    out.correction = t(PlaylistsText::correction);
    out.cancel = t(PlaylistsText::cancel);
    out.checkSave = t(PlaylistsText::checkSave);
    out.checking = t(PlaylistsText::checking);
    out.select = t(PlaylistsText::select);
    out.back = t(PlaylistsText::back);
    out.tipPassword = t(PlaylistsText::tipPassword);
    out.tipSync = t(PlaylistsText::tipSync);
    out.tipKinds = t(PlaylistsText::tipKinds);
    out.ok = t(PlaylistsText::ok);
    out.useAnyway = t(PlaylistsText::useAnyway);
    out.tryAgain = t(PlaylistsText::tryAgain);
    return out;
}

PlaylistFormChoices playlistFormChoices(const AppLocalizations &l10n, bool canPickFiles)
{
    struct Chip {
        QVariant value;
        PlaylistsText text;
        const char *key; // after "playlists-"
    };
    // Builds one list of chips from a table of rows, so value, label and key stay side by side. A
    // key such as "mode-xtream" becomes "playlists-mode-xtream".
    const auto chips = [&l10n](std::initializer_list<Chip> rows) {
        QVariantList out;
        for (const Chip &c : rows)
            out << QVariant::fromValue(PlaylistFormChoice{.value = c.value,
                                                          .label = catalogueText(l10n, c.text),
                                                          .key = QStringLiteral("playlists-") + QLatin1String(c.key)});
        return out;
    };
    // Enum chips carry the enum's text, not its number. The options part turns such a name back
    // with parseEnum and ignores one it does not know, so both sides must use the same texts.
    const auto name = [](auto value) { return QVariant(enumText(value)); };
    PlaylistFormChoices out;
    out.modes = chips({{name(PlaylistFormMode::xtream), PlaylistsText::modeXtream, "mode-xtream"},
                       {name(PlaylistFormMode::m3uUrl), PlaylistsText::modeM3uUrl, "mode-m3u-url"}});
    // Added after the two fixed ways, so their positions are the same with and without a file
    // picker.
    if (canPickFiles)
        out.modes << chips({{name(PlaylistFormMode::m3uFile), PlaylistsText::modeM3uFile, "mode-m3u-file"}});
    out.userAgents = chips({{name(UaChoice::appDefault), PlaylistsText::uaAppDefault, "ua-default"},
                            {name(UaChoice::vlc), PlaylistsText::uaVlc, "ua-vlc"},
                            {name(UaChoice::kodi), PlaylistsText::uaKodi, "ua-kodi"},
                            {name(UaChoice::browser), PlaylistsText::uaBrowser, "ua-browser"},
                            {name(UaChoice::custom), PlaylistsText::uaCustom, "ua-custom"}});
    out.encodings = chips({{name(TextEncoding::utf8), PlaylistsText::encUtf8, "encoding-auto"},
                           {name(TextEncoding::cp1256), PlaylistsText::encCp1256, "encoding-cp1256"},
                           {name(TextEncoding::latin1), PlaylistsText::encLatin1, "encoding-latin1"}});
    out.liveFormats = chips({{name(LiveFormat::ts), PlaylistsText::fmtTs, "live-format-ts"},
                             {name(LiveFormat::m3u8), PlaylistsText::fmtM3u8, "live-format-hls"}});
    // These values are plain hours. 0 stands for no interval of the playlist's own:
    // chooseRefreshHours() turns it into an empty optional, and 6 into 6.
    out.refreshes = chips({{0, PlaylistsText::refresh0, "refresh-default"},
                           {6, PlaylistsText::refresh6, "refresh-6"},
                           {12, PlaylistsText::refresh12, "refresh-12"},
                           {24, PlaylistsText::refresh24, "refresh-24"},
                           {48, PlaylistsText::refresh48, "refresh-48"}});
    out.catchupStyles = chips({{name(CatchupStyle::path), PlaylistsText::catchupPath, "catchup-path"},
                               {name(CatchupStyle::php), PlaylistsText::catchupPhp, "catchup-php"}});
    return out;
}

// ---- the form pages ----

PlaylistFormPage::PlaylistFormPage(QObject *parent) : ScreenPage(parent) {}

PlaylistFormPage::~PlaylistFormPage()
{
    // Late frames see the page gone; the form goes first: its staged copy is
    // deleted while the page knows it.
    dispose();
    // The form is also a Qt child of the page, but ~QObject would delete it only after the
    // PlaylistFormPage part is gone. Deleting it here also takes it off the child list, so it is
    // not deleted twice; null is fine when no form was made.
    delete form_;
}

// Labels, choices and the guide note are read anew through the signals. The texts are also one of
// the two conditions of canStart(), so their arrival may be what lets the page start.
void PlaylistFormPage::languageChanged()
{
    emit changed();
    emit guideNoteChanged();
    tryStart();
}

PlaylistFormLabels PlaylistFormPage::labels() const
{
    PlaylistFormLabels out = playlistFormLabels(l10n());
    // Only an edited playlist has a stored password to keep, so the other hint waits until the
    // form exists and says it is editing.
    if (form_ && form_->editing())
        out.passwordHint = catalogueText(l10n(), PlaylistsText::passwordKeep);
    // Only the edit route makes a loader; on the add routes both texts stay empty.
    if (loader_) {
        out.missingTitle = loader_->missingTitle();
        out.missingMessage = loader_->missingMessage();
    }
    return out;
}

PlaylistFormChoices PlaylistFormPage::choices() const
{
    // Without a form the file way is left out; the changed() at the end of makeForm() has the
    // choices read again with the form's own answer.
    return playlistFormChoices(l10n(), form_ && form_->canPickFiles());
}

// The form is asked first, so once it exists no later state of the loader can take it off the
// screen. With neither form nor loader, before start(), the page counts as loading.
PlaylistFormPage::View PlaylistFormPage::view() const
{
    if (form_)
        return View::form;
    if (!loader_)
        return View::loading;
    switch (loader_->state()) {
    case PlaylistLoaderModel::LoadState::missing: return View::missing;
    case PlaylistLoaderModel::LoadState::failed: return View::failed;
    // This also covers a loader that is ready while the form is not made yet, so the skeleton
    // stays until there is something to show.
    default: return View::loading;
    }
}

QString PlaylistFormPage::guideNote() const
{
    // Before there is a form the Xtream note is used; makeForm() signals the note again when the
    // real mode is known.
    const bool xtream = !form_ || form_->mode() == PlaylistFormMode::xtream;
    return catalogueText(l10n(), xtream ? PlaylistsText::guideNoteXtream : PlaylistsText::guideNoteM3u);
}

void PlaylistFormPage::start()
{
    ProviderContainer *container = this->container();
    router_ = container->read(appRouterProvider());
    const RouteMatch match = resolveLocation(pageLocation());
    switch (match.id) {
    case RouteId::playlistsAddXtream: makeForm(addXtreamFormParams(l10n(), match.args.url)); break;
    case RouteId::playlistsAddM3u: makeForm(addM3uFormParams(l10n(), match.args.source)); break;
    case RouteId::playlistEdit: {
        loader_ =
            new PlaylistLoaderModel(match.args.playlistId.value_or(0), playlistReaderFrom(*container), l10n(), this);
        // The form is made once: the check of form_ keeps a later change of the loader from
        // replacing a form the user may have typed into. The signal after it covers the other
        // states too, such as a failed read.
        connect(loader_, &PlaylistLoaderModel::changed, this, [this] {
            if (!form_ && loader_->state() == PlaylistLoaderModel::LoadState::ready && loader_->playlist())
                makeForm(editPlaylistFormParams(l10n(), *loader_->playlist()));
            emit changed();
        });
        emit changed();
        break;
    }
    // No form and no loader are made here, so view() stays at loading and the log line is the only
    // trace.
    default: logLine(QStringLiteral("ui: the playlist form cannot open ") + pageLocation()); break;
    }
}

void PlaylistFormPage::makeForm(PlaylistFormParams params)
{
    PlaylistFormServices services = playlistFormServicesFrom(*container());
    // The model may ask for a frame callback after the page has gone. The token is tested before
    // the page is touched, so a late request is dropped instead of using a dead pointer.
    services.afterFrame = [this, alive = scope().token()](std::function<void()> callback) {
        if (alive.alive())
            afterFrame(std::move(callback));
    };
    form_ = new PlaylistFormModel(std::move(params), std::move(services), l10n(), this);
    connect(form_, &PlaylistFormModel::saved, this, &PlaylistFormPage::onSaved);
    // The guide note depends on the mode alone, so it follows the mode part and leaves the other
    // properties unsignalled.
    connect(form_->modePart(), &PlaylistFormPart::changed, this, &PlaylistFormPage::guideNoteChanged);
    // The screen's items may be rebuilt by the same change: focus after the frame.
    connect(form_, &PlaylistFormModel::focusRequested, this, [this](const QString &key) {
        // The token is tested when the frame has passed, since the page may be closed between the
        // request and the callback.
        afterFrame([this, key, alive = scope().token()] {
            if (alive.alive())
                emit focusRequested(key);
        });
    });
    // Sent last, when form_ is set and connected, so whoever reads the page on this signal finds a
    // complete form.
    emit changed();
    emit guideNoteChanged();
}

void PlaylistFormPage::afterFrame(std::function<void()> callback) { afterOwnerFrame(this, std::move(callback)); }

void PlaylistFormPage::onSaved(qint64 playlistId, bool firstSync)
{
    auto router = router_.lock();
    if (!router)
        return;
    // The first sync is reached by going to its location, not by a pop, so no result is handed
    // back on this path.
    if (firstSync) {
        goToLocation(*router, firstSyncLocation(playlistId));
        return;
    }
    // The id is the result for the page below. With nothing below, the page stays where it is.
    if (router->canPop())
        router->pop(QVariant::fromValue(playlistId));
}

// Takes one step per press: an open dialog is closed first and the form is not asked. Otherwise
// the form's back() decides; false from it means the form keeps the page, which is true here.
// Without a form the window goes back as usual.
bool PlaylistFormPage::handleBack()
{
    if (form_ && form_->dialog() != PlaylistFormDialog::none) {
        form_->closeDialog();
        return true;
    }
    return form_ && !form_->back();
}

void PlaylistFormPage::close()
{
    // Asks the same question as handleBack() but leaves by itself when the form agrees. It does
    // not look at the dialog.
    if (form_ && !form_->back())
        return;
    goBack();
}

void PlaylistFormPage::goBack()
{
    auto router = router_.lock();
    if (router && router->canPop())
        router->pop();
}

void PlaylistFormPage::retry()
{
    if (loader_)
        loader_->retry();
}

// ---- the welcome and add pages ----

AddPlaylistPage::AddPlaylistPage(QObject *parent) : ScreenPage(parent) {}

void AddPlaylistPage::start()
{
    router_ = container()->read(appRouterProvider());
    canPickFiles_ = *container()->read(filePickerAvailableProvider());
    // Both signals are needed: the picker's answer changes the cards, and rows() is built from the
    // same cards but announced by columnsChanged().
    emit changed();
    emit columnsChanged();
}

void AddPlaylistPage::languageChanged()
{
    emit changed();
    emit columnsChanged();
}

void AddPlaylistPage::setWidth(double width)
{
    if (width == width_)
        return;
    // Columns are counted before and after the new width is stored. With the step at 600, going
    // from 500 to 640 changes 1 to 2 and signals; going from 640 to 800 keeps 2 and stays silent,
    // so the rows are not rebuilt at each pixel of a resize.
    const int before = columns();
    width_ = width;
    if (columns() != before)
        emit columnsChanged();
}

QVariantList AddPlaylistPage::features() const { return welcomeFeatureData(l10n()); }

int AddPlaylistPage::columns() const { return addOptionColumns(width_); }

QVariantList AddPlaylistPage::options() const { return addOptionData(addPlaylistOptions(l10n(), canPickFiles_)); }

QVariantList AddPlaylistPage::rows() const
{
    // Built from the same call as options(), so both lists hold the same cards in the same order.
    return addOptionRowData(addOptionRows(addPlaylistOptions(l10n(), canPickFiles_), columns()));
}

AddPlaylistLabels AddPlaylistPage::labels() const
{
    const AppLocalizations &l = l10n();
    return {.welcomeTitle = catalogueText(l, PlaylistsText::welcomeTitle),
            .welcomeMessage = catalogueText(l, PlaylistsText::welcomeMessage),
            .heading = catalogueText(l, PlaylistsText::addHeading),
            .line = catalogueText(l, PlaylistsText::addLine),
            .addTitle = catalogueText(l, PlaylistsText::addTitle)};
}

void AddPlaylistPage::open(const QString &location)
{
    if (auto router = router_.lock())
        router->pushLocation(location);
}

} // namespace torvel
