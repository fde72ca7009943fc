#include "ui/playlists/add_playlist_options.h"

#include "frame/l10n/app_localizations.h"
#include "sources/playlist_draft.h"
#include "ui/routes/route_table.h"

#include <QVariantMap>

namespace torvel {

QList<AddOption> addPlaylistOptions(const AppLocalizations &l, bool canPickFiles)
{
    QList<AddOption> out;
    out << AddOption{QStringLiteral("add-playlist-xtream"),
                     QStringLiteral("server"),
                     Tone::brand,
                     l.pick(u"Connexion Xtream", u"Xtream login", u"تسجيل دخول Xtream"),
                     l.pick(u"Connectez-vous avec un serveur, un nom d’utilisateur et un mot de passe",
                            u"Sign in with a server, username and password",
                            u"سجّل الدخول بخادم واسم مستخدم وكلمة مرور"),
                     addXtreamLocation()};
    out << AddOption{QStringLiteral("add-playlist-m3u-link"),
                     QStringLiteral("link"),
                     Tone::accent,
                     l.pick(u"Lien M3U", u"M3U link", u"رابط M3U"),
                     l.pick(u"Ajoutez une playlist hébergée sur le web", u"Add a playlist hosted on the web",
                            u"أضف قائمة تشغيل مستضافة على الويب"),
                     addM3uLocation()};
    if (canPickFiles)
        out << AddOption{QStringLiteral("add-playlist-m3u-file"),
                         QStringLiteral("uploadFile"),
                         Tone::info,
                         l.pick(u"Fichier M3U", u"M3U file", u"ملف M3U"),
                         l.pick(u"Importez un fichier de playlist enregistré sur cet appareil",
                                u"Import a playlist file stored on this device",
                                u"استورد ملف قائمة تشغيل محفوظًا على هذا الجهاز"),
                         addM3uLocation(M3uSource::file)};
    out << AddOption{QStringLiteral("add-playlist-phone"),
                     QStringLiteral("phoneLink"),
                     Tone::success,
                     l.pick(u"Utiliser votre téléphone", u"Use your phone", u"استخدم هاتفك"),
                     l.pick(u"Envoyez une playlist depuis votre téléphone par Wi-Fi",
                            u"Send a playlist from your phone over Wi-Fi", u"أرسل قائمة تشغيل من هاتفك عبر Wi-Fi"),
                     QStringLiteral("/pairing")};
    return out;
}

int addOptionColumns(double width) { return width >= 600 ? 2 : 1; }

QList<QList<AddOption>> addOptionRows(const QList<AddOption> &options, int columns)
{
    QList<QList<AddOption>> rows;
    const int n = std::max(1, columns);
    for (qsizetype i = 0; i < options.size(); i += n) {
        QList<AddOption> row = options.mid(i, n);
        while (row.size() < n)
            row << AddOption{};
        rows << row;
    }
    return rows;
}

QVariantList addOptionData(const QList<AddOption> &options)
{
    QVariantList out;
    for (const AddOption &o : options)
        out << QVariantMap{{QStringLiteral("key"), o.key},
                           {QStringLiteral("icon"), o.icon},
                           {QStringLiteral("tone"), enumText(o.tone)},
                           {QStringLiteral("toneValue"), int(o.tone)},
                           {QStringLiteral("title"), o.title},
                           {QStringLiteral("subtitle"), o.subtitle},
                           {QStringLiteral("location"), o.location}};
    return out;
}

} // namespace torvel
