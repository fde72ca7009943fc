#include "ui/playlists/playlist_form_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/add_playlist_options.h"
#include "ui/playlists/playlist_form_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantMap>

namespace torvel {

namespace {

struct FormText {
    const char16_t *name;
    const char16_t *fr;
    const char16_t *en;
    const char16_t *ar;
};

// Every label of the form page, by name.
constexpr FormText kFormTexts[] = {
    {u"modeXtream", u"Connexion Xtream", u"Xtream login", u"تسجيل دخول Xtream"},
    {u"modeM3uUrl", u"Lien M3U", u"M3U link", u"رابط M3U"},
    {u"modeM3uFile", u"Fichier M3U", u"M3U file", u"ملف M3U"},
    {u"linkFilled", u"Identifiants remplis depuis le lien", u"Login details filled in from the link",
     u"تم ملء بيانات الدخول من الرابط"},
    {u"linkRefused", u"Ce lien est une connexion Xtream, qui ne peut pas servir pour une playlist M3U",
     u"That link is an Xtream login, which cannot be used for an M3U playlist",
     u"هذا الرابط تسجيل دخول Xtream، ولا يمكن استخدامه لقائمة تشغيل M3U"},
    {u"connection", u"Connexion", u"Connection", u"الاتصال"},
    {u"server", u"Serveur", u"Server", u"الخادم"},
    {u"serverHint", u"http://exemple.com:8080", u"http://example.com:8080", u"http://example.com:8080"},
    {u"username", u"Nom d’utilisateur", u"Username", u"اسم المستخدم"},
    {u"password", u"Mot de passe", u"Password", u"كلمة المرور"},
    {u"passwordKeep", u"Laissez vide pour garder le mot de passe enregistré", u"Leave empty to keep the saved password",
     u"اتركه فارغًا للاحتفاظ بكلمة المرور المحفوظة"},
    {u"showPassword", u"Afficher le mot de passe", u"Show password", u"إظهار كلمة المرور"},
    {u"m3uLink", u"Lien de la playlist", u"Playlist link", u"رابط قائمة التشغيل"},
    {u"m3uLinkHint", u"http://exemple.com/playlist.m3u", u"http://example.com/playlist.m3u",
     u"http://example.com/playlist.m3u"},
    {u"chooseFile", u"Choisir un fichier", u"Choose file", u"اختر ملفًا"},
    {u"chooseAnother", u"En choisir un autre", u"Choose another", u"اختر ملفًا آخر"},
    {u"noPicker", u"Impossible d’ouvrir des fichiers sur cet appareil", u"Files can't be opened on this device",
     u"لا يمكن فتح الملفات على هذا الجهاز"},
    {u"noPickerMessage", u"Cet appareil n’a pas de sélecteur de fichiers. Utilisez plutôt un lien",
     u"This device has no file picker. Use a link instead",
     u"لا يحتوي هذا الجهاز على منتقي ملفات. استخدم رابطًا بدلًا من ذلك"},
    {u"useLink", u"Utiliser un lien", u"Use a link instead", u"استخدم رابطًا بدلًا من ذلك"},
    {u"details", u"Détails", u"Details", u"التفاصيل"},
    {u"name", u"Nom", u"Name", u"الاسم"},
    {u"nameHint", u"Nom (facultatif)", u"Name (optional)", u"الاسم (اختياري)"},
    {u"guide", u"Guide (EPG)", u"Guide (EPG)", u"الدليل (EPG)"},
    {u"guideHint", u"http://exemple.com/epg.xml", u"http://example.com/epg.xml", u"http://example.com/epg.xml"},
    {u"addEpg", u"Ajouter un lien EPG", u"Add EPG link", u"إضافة رابط EPG"},
    {u"removeEpg", u"Retirer ce lien", u"Remove this link", u"إزالة هذا الرابط"},
    {u"guideNoteXtream", u"Laissez vide pour utiliser le guide du fournisseur",
     u"Leave empty to use the provider's guide", u"اتركه فارغًا لاستخدام دليل المزوّد"},
    {u"guideNoteM3u", u"Laissez vide pour utiliser les liens de guide de l’en-tête de la playlist",
     u"Leave empty to use the guide links from the playlist header",
     u"اتركه فارغًا لاستخدام روابط الدليل من رأس قائمة التشغيل"},
    {u"playback", u"Lecture", u"Playback", u"التشغيل"},
    {u"userAgent", u"Agent utilisateur", u"User agent", u"وكيل المستخدم"},
    {u"ua-appDefault", u"Par défaut", u"Default", u"الافتراضي"},
    {u"ua-vlc", u"VLC", u"VLC", u"VLC"},
    {u"ua-kodi", u"Kodi", u"Kodi", u"Kodi"},
    {u"ua-browser", u"Navigateur", u"Browser", u"المتصفح"},
    {u"ua-custom", u"Personnalisé", u"Custom", u"مخصّص"},
    {u"customUaHint", u"Agent utilisateur personnalisé", u"Custom user agent", u"وكيل مستخدم مخصّص"},
    {u"encoding", u"Encodage", u"Encoding", u"الترميز"},
    {u"enc-utf8", u"Automatique", u"Automatic", u"تلقائي"},
    {u"enc-cp1256", u"Arabe (Windows-1256)", u"Arabic (Windows-1256)", u"العربية (Windows-1256)"},
    {u"enc-latin1", u"Occidental (Latin-1)", u"Western (Latin-1)", u"الغربية (Latin-1)"},
    {u"advanced", u"Options avancées", u"Advanced options", u"خيارات متقدمة"},
    {u"liveFormat", u"Format du direct", u"Live format", u"صيغة البث المباشر"},
    {u"fmt-ts", u"TS", u"TS", u"TS"},
    {u"fmt-m3u8", u"HLS", u"HLS", u"HLS"},
    {u"badCert", u"Autoriser un certificat invalide", u"Allow invalid certificate", u"السماح بشهادة غير صالحة"},
    {u"badCertSub", u"Seulement si le certificat du serveur est expiré ou auto-signé",
     u"Use only when the server has an expired or self-signed certificate",
     u"استخدمه فقط إذا كانت شهادة الخادم منتهية أو موقّعة ذاتيًا"},
    {u"refresh", u"Intervalle d’actualisation", u"Refresh interval", u"فترة التحديث"},
    {u"refresh-0", u"Par défaut de l’app", u"App default", u"افتراضي التطبيق"},
    {u"refresh-6", u"6 h", u"6 h", u"6 س"},
    {u"refresh-12", u"12 h", u"12 h", u"12 س"},
    {u"refresh-24", u"24 h", u"24 h", u"24 س"},
    {u"refresh-48", u"48 h", u"48 h", u"48 س"},
    {u"catchupStyle", u"Style des liens de rattrapage", u"Catch-up link style", u"نمط روابط الإعادة"},
    {u"catchup-path", u"Chemin standard", u"Standard path", u"مسار قياسي"},
    {u"catchup-php", u"PHP", u"PHP", u"PHP"},
    {u"correction", u"Correction horaire du rattrapage", u"Catch-up time correction", u"تصحيح وقت الإعادة"},
    {u"cancel", u"Annuler", u"Cancel", u"إلغاء"},
    {u"checkSave", u"Vérifier et enregistrer", u"Check and save", u"تحقّق واحفظ"},
    {u"checking", u"Vérification…", u"Checking…", u"جارٍ التحقق…"},
    {u"select", u"Sélectionner", u"Select", u"اختيار"},
    {u"back", u"Retour", u"Back", u"رجوع"},
    {u"tipPassword", u"Votre mot de passe reste sur cet appareil", u"Your password stays on this device",
     u"تبقى كلمة المرور على هذا الجهاز"},
    {u"tipSync", u"Les chaînes et le guide se synchronisent automatiquement",
     u"Channels and the guide sync automatically", u"تتم مزامنة القنوات والدليل تلقائيًا"},
    {u"tipKinds", u"Fonctionne avec les connexions Xtream et les playlists M3U",
     u"Works with Xtream logins and M3U playlists", u"يعمل مع تسجيلات دخول Xtream وقوائم تشغيل M3U"},
    {u"ok", u"OK", u"OK", u"حسنًا"},
    {u"useAnyway", u"Utiliser quand même", u"Use anyway", u"استخدمه على أي حال"},
    {u"tryAgain", u"Réessayer", u"Try again", u"حاول مرة أخرى"},
};

const AppLocalizations &languageOf(const QPointer<L10nTexts> &texts)
{
    return texts ? texts->localizations() : appLocalizationsFor(AppLanguage::en);
}

} // namespace

QString playlistFormText(const AppLocalizations &l10n, const QString &name)
{
    for (const auto &row : kFormTexts) {
        if (name == QStringView(row.name))
            return l10n.pick(row.fr, row.en, row.ar);
    }
    return {};
}

QVariantMap playlistFormLabels(const AppLocalizations &l10n)
{
    QVariantMap out;
    for (const auto &row : kFormTexts)
        out.insert(QString::fromUtf16(row.name), l10n.pick(row.fr, row.en, row.ar));
    return out;
}

// ---- the form pages ----

PlaylistFormPage::PlaylistFormPage(QObject *parent) : QObject(parent) {}

PlaylistFormPage::~PlaylistFormPage()
{
    // The form goes first: its staged copy is deleted while the page knows it.
    delete form_;
}

void PlaylistFormPage::componentComplete()
{
    complete_ = true;
    start();
}

void PlaylistFormPage::setPageLocation(const QString &location)
{
    if (location == pageLocation_)
        return;
    pageLocation_ = location;
    emit pageChanged();
    start();
}

void PlaylistFormPage::setPageId(const QVariant &id)
{
    pageId_ = id;
    emit pageChanged();
}

void PlaylistFormPage::setTexts(L10nTexts *texts)
{
    if (texts == texts_)
        return;
    texts_ = texts;
    emit pageChanged();
    emit changed();
    start();
}

const AppLocalizations &PlaylistFormPage::l10n() const { return languageOf(texts_); }

QVariantMap PlaylistFormPage::labels() const
{
    QVariantMap out = playlistFormLabels(l10n());
    out.insert(QStringLiteral("missingTitle"), loader_ ? loader_->missingTitle() : QString());
    out.insert(QStringLiteral("missingMessage"), loader_ ? loader_->missingMessage() : QString());
    return out;
}

QString PlaylistFormPage::view() const
{
    if (form_)
        return QStringLiteral("form");
    if (!loader_)
        return QStringLiteral("loading");
    switch (loader_->state()) {
    case PlaylistLoaderModel::LoadState::missing: return QStringLiteral("missing");
    case PlaylistLoaderModel::LoadState::failed: return QStringLiteral("failed");
    default: return QStringLiteral("loading");
    }
}

void PlaylistFormPage::start()
{
    // The page sets its location and language once the component is complete.
    if (started_ || !complete_ || pageLocation_.isEmpty() || !texts_)
        return;
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the playlist form has no container"));
        return;
    }
    started_ = true;
    router_ = container->read(appRouterProvider());
    const RouteMatch match = resolveLocation(pageLocation_);
    switch (match.id) {
    case RouteId::playlistsAddXtream: makeForm(addXtreamFormParams(l10n(), match.args.url)); break;
    case RouteId::playlistsAddM3u: makeForm(addM3uFormParams(l10n(), match.args.source)); break;
    case RouteId::playlistEdit: {
        loader_ =
            new PlaylistLoaderModel(match.args.playlistId.value_or(0), playlistReaderFrom(*container), l10n(), this);
        connect(loader_, &PlaylistLoaderModel::changed, this, [this] {
            if (!form_ && loader_->state() == PlaylistLoaderModel::LoadState::ready && loader_->playlist())
                makeForm(editPlaylistFormParams(l10n(), *loader_->playlist()));
            emit changed();
        });
        emit changed();
        break;
    }
    default: logLine(QStringLiteral("ui: the playlist form cannot open ") + pageLocation_); break;
    }
}

void PlaylistFormPage::makeForm(PlaylistFormParams params)
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    PlaylistFormServices services = playlistFormServicesFrom(*container);
    QPointer<PlaylistFormPage> self(this);
    services.afterFrame = [self](std::function<void()> callback) {
        if (self)
            self->afterFrame(std::move(callback));
    };
    form_ = new PlaylistFormModel(std::move(params), std::move(services), l10n(), this);
    connect(form_, &PlaylistFormModel::saved, this, &PlaylistFormPage::onSaved);
    // The screen's items may be rebuilt by the same change: focus after the frame.
    connect(form_, &PlaylistFormModel::focusRequested, this, [this](const QString &key) {
        QPointer<PlaylistFormPage> self(this);
        afterFrame([self, key] {
            if (self)
                emit self->focusRequested(key);
        });
    });
    emit changed();
}

void PlaylistFormPage::afterFrame(std::function<void()> callback) { afterOwnerFrame(this, std::move(callback)); }

void PlaylistFormPage::onSaved(qint64 playlistId, bool firstSync)
{
    auto router = router_.lock();
    if (!router)
        return;
    if (firstSync) {
        goToLocation(*router, firstSyncLocation(playlistId));
        return;
    }
    if (router->canPop())
        router->pop(QVariant::fromValue(playlistId));
}

bool PlaylistFormPage::handleBack() { return form_ && !form_->back(); }

void PlaylistFormPage::close()
{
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

AddPlaylistPageModel::AddPlaylistPageModel(QObject *parent) : QObject(parent) {}

void AddPlaylistPageModel::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the add page has no container"));
        return;
    }
    router_ = container->read(appRouterProvider());
    canPickFiles_ = *container->read(filePickerAvailableProvider());
    emit changed();
    emit columnsChanged();
}

void AddPlaylistPageModel::setTexts(L10nTexts *texts)
{
    if (texts == texts_)
        return;
    texts_ = texts;
    emit changed();
    emit columnsChanged();
}

const AppLocalizations &AddPlaylistPageModel::l10n() const { return languageOf(texts_); }

void AddPlaylistPageModel::setWidth(double width)
{
    if (width == width_)
        return;
    const int before = columns();
    width_ = width;
    if (columns() != before)
        emit columnsChanged();
}

QVariantList AddPlaylistPageModel::features() const
{
    const auto feature = [this](const char *icon, const char *text) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("text"), playlistFormText(l10n(), QString::fromLatin1(text))}};
    };
    return {feature("lock", "tipPassword"), feature("sync", "tipSync"), feature("list", "tipKinds")};
}

int AddPlaylistPageModel::columns() const { return addOptionColumns(width_); }

QVariantList AddPlaylistPageModel::options() const { return addOptionData(addPlaylistOptions(l10n(), canPickFiles_)); }

QVariantList AddPlaylistPageModel::rows() const
{
    QVariantList rows;
    for (const QList<AddOption> &row : addOptionRows(addPlaylistOptions(l10n(), canPickFiles_), columns()))
        rows << QVariant(addOptionData(row));
    return rows;
}

QVariantMap AddPlaylistPageModel::labels() const
{
    const AppLocalizations &l = l10n();
    return {
        {QStringLiteral("welcomeTitle"),
         l.pick(u"Bienvenue dans Torvel Player", u"Welcome to Torvel Player", u"مرحبًا بك في Torvel Player")},
        {QStringLiteral("welcomeMessage"),
         l.pick(u"Ajoutez votre première playlist et regardez la TV en direct, des films et des séries.",
                u"Add your first playlist and start watching live TV, movies and series.",
                u"أضف قائمة التشغيل الأولى وابدأ بمشاهدة التلفزيون المباشر والأفلام والمسلسلات.")},
        {QStringLiteral("heading"),
         l.pick(u"Comment voulez-vous ajouter votre playlist ?", u"How would you like to add your playlist?",
                u"كيف تريد إضافة قائمة التشغيل؟")},
        {QStringLiteral("line"),
         l.pick(u"Choisissez l’option donnée par votre fournisseur. Vous pourrez ajouter d’autres playlists plus tard.",
                u"Pick the option your provider gave you. You can add more playlists later.",
                u"اختر الخيار الذي قدّمه لك مزوّدك. يمكنك إضافة قوائم تشغيل أخرى لاحقًا.")},
        {QStringLiteral("addTitle"), l.pick(u"Ajouter une playlist", u"Add a playlist", u"إضافة قائمة تشغيل")},
    };
}

void AddPlaylistPageModel::open(const QString &location)
{
    if (auto router = router_.lock())
        router->pushLocation(location);
}

} // namespace torvel
