/*
 * Turns a backup's content into JSON and reads it back. Writing goes top down: BackupData::toJson
 * nests the records' own JSON under one key per section. Reading starts at importBackupSections,
 * which checks the overall shape, then passes each list element to a read function that returns a
 * record or nothing. Playlists must be read first, because history, favorites and locks are kept
 * only if they name the uid of an accepted playlist. One SectionReader carries the count of
 * dropped items through all sections, and that count is returned with the data.
 */
#include "backup/backup_data.h"

#include "backup/backup_codec_error.h"
#include "backup/backup_values.h"
#include "sources/m3u_util.h"

#include <QSet>

#include <cmath>
#include <cstdint>

namespace torvel {

// ---- writing --------------------------------------------------------------

bool m3uFileWritesAsText(const QByteArray &bytes)
{
    qsizetype escaped = bytes.size();
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters, so non-ASCII UTF-8 would be charged five extra bytes each.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x22 || b == 0x5C || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D)
            escaped += 1;
        else if (b < 0x20)
            escaped += 5;
    }
    // Padded base64 writes four characters for each started group of three bytes; adding 2 before
    // the division rounds up.
    const qsizetype base64 = 4 * ((bytes.size() + 2) / 3);
    return escaped <= base64 && m3u::isValidUtf8(bytes.constData(), bytes.size());
}

QString BackupM3uFile::toString() const
{
    return QStringLiteral("BackupM3uFile(") + QString::number(bytes_.size()) + QStringLiteral(" bytes)");
}

Json BackupM3uFile::toJson() const
{
    Json out = Json::object();
    out["name"] = name_.toStdString();
    // The size of the raw bytes, not of the escaped or base64 form. readM3uFile compares it with
    // what it decoded and refuses the file when they differ.
    out["size"] = qint64(bytes_.size());
    // Strict UTF-8 (checked) is written as it is; a leading byte-order mark
    // stays part of the text, so the text's bytes are the file's bytes.
    if (m3uFileWritesAsText(bytes_))
        out["text"] = bytes_.toStdString();
    else
        out["b64"] = bytes_.toBase64().toStdString();
    return out;
}

// The record types are declared from field lists in the header; their constructors and short texts
// are defined here. A new field also needs its place in the matching read function below, and
// several of those fill Data by position.
BackupCategory::BackupCategory(Data d) : d_(std::move(d)) {}
QString BackupCategory::toString() const { return QStringLiteral("BackupCategory(") + enumText(d_.section) + u')'; }

BackupEpgMapping::BackupEpgMapping(Data d) : d_(std::move(d)) {}
QString BackupEpgMapping::toString() const { return QStringLiteral("BackupEpgMapping()"); }

BackupPlaylist::BackupPlaylist(Data d) : d_(std::move(d)) {}
QString BackupPlaylist::toString() const { return QStringLiteral("BackupPlaylist(") + enumText(d_.kind) + u')'; }

BackupEpgSource::BackupEpgSource(Data d) : d_(std::move(d)) {}
QString BackupEpgSource::toString() const
{
    return QStringLiteral("BackupEpgSource(shiftMin: ") + QString::number(d_.shiftMin) + u')';
}

BackupFavorite::BackupFavorite(Data d) : d_(std::move(d)) {}
QString BackupFavorite::toString() const { return QStringLiteral("BackupFavorite(") + enumText(d_.type) + u')'; }

BackupHistory::BackupHistory(Data d) : d_(std::move(d)) {}
QString BackupHistory::toString() const { return QStringLiteral("BackupHistory(") + enumText(d_.type) + u')'; }

BackupLock::BackupLock(Data d) : d_(std::move(d)) {}
QString BackupLock::toString() const { return QStringLiteral("BackupLock(") + enumText(d_.section) + u')'; }

QString BackupParental::toString() const
{
    return QStringLiteral("BackupParental(enabled: ") + boolText(d_.enabled) + QStringLiteral(", locks: ") +
           QString::number(d_.locks.size()) + u')';
}

Json BackupParental::toJson() const
{
    Json out = Json::object();
    out["enabled"] = d_.enabled;
    out["pinHash"] = d_.pinHash.toStdString();
    out["autoLockAdult"] = d_.autoLockAdult;
    // The list is called locks in memory but "locked" in the JSON; importBackupSections reads it
    // under that same key.
    out["locked"] = value::json(d_.locks);
    return out;
}

const Json *BackupSettings::find(const QString &key) const { return jsonMember(entries_, key.toStdString()); }

// Looks each entry up by key, so the order of the entries plays no part. With equal sizes and
// unique keys, finding every one of our keys on the other side is enough; no second pass the other
// way is needed.
bool BackupSettings::operator==(const BackupSettings &other) const
{
    if (entries_.size() != other.entries_.size())
        return false;
    for (const auto &[key, value] : entries()) {
        const Json *theirs = jsonMember(other.entries_, key);
        if (!theirs || *theirs != value)
            return false;
    }
    return true;
}

size_t BackupSettings::hashValue(size_t seed) const
{
    // Order-independent, as equality is.
    size_t sum = 0;
    for (const auto &[key, value] : entries())
        // Through the text: a decoded 30 is unsigned, a built one signed,
        // and the two are equal.
        sum +=
            qHashMulti(0, QByteArrayView(key.data(), qsizetype(key.size())), QByteArray::fromStdString(value.dump()));
    return qHashMulti(seed, sum);
}

const QList<const SettingDescriptor *> &carriedSettingDescriptors()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The import tests membership by pointer, which relies on findSettingDescriptor
    // returning the same descriptor objects that settingDescriptors lists.
    static const QList<const SettingDescriptor *> carried = [] {
        QList<const SettingDescriptor *> list;
        for (const SettingDescriptor *descriptor : settingDescriptors()) {
            if (descriptor->portable && !descriptor->key.startsWith(QLatin1String("parental.")))
                list.append(descriptor);
        }
        return list;
    }();
    return carried;
}

QString BackupData::toString() const
{
    return QStringLiteral("BackupData(") + QString::number(d_.playlists.size()) + QStringLiteral(" playlists)");
}

Json BackupData::toJson() const
{
    Json out = Json::object();
    out["playlists"] = value::json(d_.playlists);
    out["epgSources"] = value::json(d_.epgSources);
    out["favorites"] = value::json(d_.favorites);
    out["history"] = value::json(d_.history);
    out["parental"] = d_.parental.toJson();
    out["settings"] = d_.settings.toJson();
    return out;
}

// Each result seeds the next step, so the same hash values in another section give another total.
// The fields must stay in step with those compared by operator==: equal data has to hash equally.
size_t BackupData::hashValue(size_t seed) const
{
    size_t h = value::hash(d_.playlists, seed);
    h = value::hash(d_.epgSources, h);
    h = value::hash(d_.favorites, h);
    h = value::hash(d_.history, h);
    return qHashMulti(h, d_.parental, d_.settings);
}

QString BackupDataParse::toString() const
{
    return QStringLiteral("BackupDataParse(skipped: ") + QString::number(skipped) + u')';
}

// ---- reading --------------------------------------------------------------

namespace {

// One text for a tuple of identity parts (none of them holds U+001F in
// practice; the separator only keeps neighbouring parts apart).
QString identityOf(const QString &a, int b, const QString &c)
{
    // Without the separators ("p", 11, "x") and ("p1", 1, "x") would both become "p11x" and one
    // would be dropped as a duplicate of the other. These texts live only in sets and maps during
    // a single read and are not stored.
    return a + QChar(0x1f) + QString::number(b) + QChar(0x1f) + c;
}

bool isAbsentOrNull(const Json *v) { return !v || v->is_null(); }
bool isText(const Json *v) { return v && v->is_string(); }
// Needs a present string: the pointer is dereferenced unchecked and get_ref throws on another
// type. Callers test the value first, with isText or a stricter check.
QString textOf(const Json *v) { return QString::fromStdString(v->get_ref<const std::string &>()); }
bool isOptionalText(const Json *v) { return isAbsentOrNull(v) || isText(v); }
// Gives none for a wrong type as well as for an absent value. Callers that must tell the two apart
// check isOptionalText first or go through nullable, which counts the wrong type.
std::optional<QString> optionalTextOf(const Json *v)
{
    return isText(v) ? std::optional<QString>(textOf(v)) : std::nullopt;
}

// Accepts JSON integers only, so 5.0 is refused. An unsigned value above INT64_MAX, such as
// 9223372036854775808, is refused too, since converting it would turn it negative.
std::optional<qint64> integerOf(const Json *v)
{
    if (!v || !v->is_number_integer())
        return std::nullopt;
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return qint64(v->get<std::int64_t>());
}

// Reads the element of a record list; a rejected element or a duplicate
// costs one, the element's own field defects count only when it is kept.
class SectionReader {
public:
    // Runs on across all list calls of one reader. importBackupSections also adds to it directly
    // for the parts that are not read through list.
    qint64 skipped = 0;

    // A list inside an object: absent or null is empty; any other non-array
    // costs one and is empty.
    template <typename T, typename Read>
    QList<T> list(const Json *value, Read &&read)
    {
        QList<T> out;
        if (isAbsentOrNull(value))
            return out;
        if (!value->is_array()) {
            ++skipped;
            return out;
        }
        for (const Json &element : *value) {
            // Starts at zero for each element and is added only after the element is accepted. An
            // element with two bad optional fields that then proves a duplicate adds 1, not 3.
            qint64 fieldDefects = 0;
            if (std::optional<T> item = read(element, fieldDefects)) {
                out.append(std::move(*item));
                skipped += fieldDefects;
            } else {
                ++skipped;
            }
        }
        return out;
    }
};

std::optional<BackupM3uFile> readM3uFile(const Json &v)
{
    if (!v.is_object())
        return std::nullopt;
    const Json *name = jsonMember(v, "name");
    const auto size = integerOf(jsonMember(v, "size"));
    const Json *text = jsonMember(v, "text");
    const Json *b64 = jsonMember(v, "b64");
    // Exactly one of the two forms must be a string; both or neither refuses the file. A null
    // "text" beside a string "b64" is accepted.
    if (!isText(name) || !size || isText(text) == isText(b64))
        return std::nullopt;
    QByteArray bytes;
    if (isText(text)) {
        // Decoded JSON texts are UTF-8 already.
        bytes = QByteArray::fromStdString(text->get_ref<const std::string &>());
    } else {
        // By default Qt skips characters outside the alphabet and returns whatever is left; this
        // option makes damaged base64 fail instead.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64->get_ref<const std::string &>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = std::move(*decoded);
    }
    if (bytes.size() != *size)
        return std::nullopt;
    return BackupM3uFile(textOf(name), std::move(bytes));
}

// All five fields are required, so a category is either whole or refused and there are no field
// defects to report. The unnamed parameter keeps the signature the same as that of the other
// element readers.
std::optional<BackupCategory> readCategory(const Json &v, qint64 &)
{
    if (!v.is_object())
        return std::nullopt;
    const auto section = sectionOfValue(jsonMember(v, "section"));
    const Json *extId = jsonMember(v, "extId");
    const Json *name = jsonMember(v, "name");
    const auto userOrder = integerOf(jsonMember(v, "userOrder"));
    const Json *hidden = jsonMember(v, "hidden");
    if (!section || !isText(extId) || !isText(name) || !userOrder || !hidden || !hidden->is_boolean())
        return std::nullopt;
    // Filled by position in the order of the header's field list. extId and name are both QString,
    // so swapping them would still compile.
    return BackupCategory({*section, textOf(extId), textOf(name), *userOrder, hidden->get<bool>()});
}

std::optional<BackupEpgMapping> readMapping(const Json &v, qint64 &)
{
    if (!v.is_object())
        return std::nullopt;
    const Json *key = jsonMember(v, "channelKey");
    const Json *source = jsonMember(v, "source");
    const Json *xmlId = jsonMember(v, "xmlId");
    // The key is tested before ItemKey::fromValidText is called, which takes text that has already
    // been checked.
    if (!isItemKeyText(key) || !isText(source) || !isText(xmlId))
        return std::nullopt;
    return BackupEpgMapping({ItemKey::fromValidText(textOf(key)), textOf(source), textOf(xmlId)});
}

// An optional field with a default: absent gives the default; present but
// unacceptable (null included) costs one and gives the default.
template <typename T, typename Read>
T withDefault(const Json *value, T fallback, qint64 &defects, Read &&read)
{
    // Only a missing key is free of charge. Without "liveFormat" a playlist gets ts and no defect;
    // with "liveFormat": null it gets ts and one defect. In nullable below, null is an ordinary
    // way to say none and costs nothing.
    if (!value)
        return fallback;
    if (std::optional<T> v = read(value))
        return *v;
    ++defects;
    return fallback;
}

// An optional nullable field: absent or null gives none; present but
// unacceptable costs one and gives none.
template <typename T, typename Read>
std::optional<T> nullable(const Json *value, qint64 &defects, Read &&read)
{
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (std::optional<T> v = read(value))
        return v;
    ++defects;
    return std::nullopt;
}

template <typename E>
std::optional<E> trimmedLowerEnum(const Json *v)
{
    if (!isText(v))
        return std::nullopt;
    return parseEnum<E>(textOf(v).trimmed().toLower());
}

// Works in two stages. Up to the kind checks a bad field refuses the whole playlist; after them
// nothing does, and bad optional fields or list elements only raise defects. A new required field
// belongs in the first stage.
std::optional<BackupPlaylist> readPlaylist(const Json &v, qint64 &defects)
{
    if (!v.is_object())
        return std::nullopt;
    const Json *uid = jsonMember(v, "uid");
    if (!isText(uid))
        return std::nullopt;
    const QString uidText = textOf(uid);
    // Trimming serves only the test for a blank uid. The uid is stored with its spaces and
    // compared exactly, so " a " and "a" are two playlists. The limit counts UTF-16 units, and 128
    // is still accepted.
    if (uidText.trimmed().isEmpty() || uidText.size() > 128)
        return std::nullopt;
    const auto kind = trimmedLowerEnum<PlaylistKind>(jsonMember(v, "kind"));
    const Json *name = jsonMember(v, "name");
    if (!kind || !isText(name))
        return std::nullopt;
    const Json *server = jsonMember(v, "server");
    const Json *username = jsonMember(v, "username");
    const Json *password = jsonMember(v, "password");
    const Json *url = jsonMember(v, "url");
    if (!isOptionalText(server) || !isOptionalText(username) || !isOptionalText(password) || !isOptionalText(url))
        return std::nullopt;
    const Json *allowBadCert = jsonMember(v, "allowBadCert");
    const Json *active = jsonMember(v, "active");
    // Both flags may be absent, which later reads as false, but a present value that is not a
    // boolean, null included, refuses the playlist.
    if ((allowBadCert && !allowBadCert->is_boolean()) || (active && !active->is_boolean()))
        return std::nullopt;
    // An xtream playlist needs a server address and a username that is not blank; the password may
    // be missing. An m3uUrl playlist needs its url. Other kinds have no such demand here, not even
    // for an m3uFile.
    if (*kind == PlaylistKind::xtream &&
        (!isHttpUrl(server) || !isText(username) || textOf(username).trimmed().isEmpty()))
        return std::nullopt;
    if (*kind == PlaylistKind::m3uUrl && !isHttpUrl(url))
        return std::nullopt;

    BackupPlaylist::Data d;
    d.uid = uidText;
    d.kind = *kind;
    d.name = textOf(name);
    d.server = optionalTextOf(server);
    d.username = optionalTextOf(username);
    d.password = optionalTextOf(password);
    d.url = optionalTextOf(url);

    // One reader serves all three lists in the playlist. Its count goes into defects at the end
    // rather than to the outer reader, so it disappears with the playlist if the uid proves a
    // duplicate. Repeated epgUrls are kept; only categories and mappings are checked for
    // duplicates.
    SectionReader inner;
    d.epgUrls = inner.list<QString>(jsonMember(v, "epgUrls"), [](const Json &e, qint64 &) -> std::optional<QString> {
        return isHttpUrl(&e) ? std::optional<QString>(textOf(&e)) : std::nullopt;
    });
    d.userAgent = nullable<QString>(jsonMember(v, "userAgent"), defects, optionalTextOf);
    d.refreshHours = nullable<qint64>(jsonMember(v, "refreshHours"), defects, [](const Json *e) {
        const auto hours = integerOf(e);
        // Only these four values are kept. 7 gives no refresh interval and one defect, and is not
        // rounded to a neighbour.
        return hours && (*hours == 6 || *hours == 12 || *hours == 24 || *hours == 48) ? hours : std::nullopt;
    });
    d.liveFormat = withDefault(jsonMember(v, "liveFormat"), LiveFormat::ts, defects, trimmedLowerEnum<LiveFormat>);
    d.catchupStyle =
        withDefault(jsonMember(v, "catchupStyle"), CatchupStyle::path, defects, trimmedLowerEnum<CatchupStyle>);
    d.encoding = withDefault(jsonMember(v, "encoding"), TextEncoding::utf8, defects,
                             [](const Json *e) -> std::optional<TextEncoding> {
                                 // Case is folded here but surrounding blanks are left in, unlike
                                 // the enum fields read through trimmedLowerEnum.
                                 return isText(e) ? parseEnum<TextEncoding>(textOf(e).toLower()) : std::nullopt;
                             });
    d.catchupCorrectionH =
        withDefault(jsonMember(v, "catchupCorrectionH"), 0.0, defects, [](const Json *e) -> std::optional<double> {
            if (!e->is_number())
                return std::nullopt;
            const double hours = e->get<double>();
            // Whole numbers are welcome, 2 becomes 2.0, but infinities and NaN are not: JSON has
            // no form for them, and a NaN would make the playlist unequal to itself.
            return std::isfinite(hours) ? std::optional<double>(hours) : std::nullopt;
        });
    d.sort = withDefault(jsonMember(v, "sort"), qint64(0), defects, integerOf);
    // A damaged file costs one defect and leaves the playlist without a file; an absent or null
    // one costs nothing.
    if (const Json *file = jsonMember(v, "m3uFile"); !isAbsentOrNull(file)) {
        d.m3uFile = readM3uFile(*file);
        if (!d.m3uFile)
            ++defects;
    }
    d.allowBadCert = allowBadCert && allowBadCert->get<bool>();
    d.active = active && active->get<bool>();

    QSet<QString> seenCategories;
    d.categories = inner.list<BackupCategory>(
        jsonMember(v, "categories"), [&](const Json &e, qint64 &f) -> std::optional<BackupCategory> {
            auto c = readCategory(e, f);
            if (!c)
                return c;
            // The same extId may appear once in each section. The first part is empty because the
            // set belongs to a single playlist. On a repeat the first category stays and the later
            // one is counted as skipped.
            const QString id = identityOf(QString(), int((*c)->section), (*c)->extId);
            if (seenCategories.contains(id))
                return std::nullopt;
            seenCategories.insert(id);
            return c;
        });
    QSet<QString> seenChannels;
    d.epgMap = inner.list<BackupEpgMapping>(jsonMember(v, "epgMap"),
                                            [&](const Json &e, qint64 &f) -> std::optional<BackupEpgMapping> {
                                                auto m = readMapping(e, f);
                                                if (!m || seenChannels.contains((*m)->channelKey.text()))
                                                    return std::nullopt;
                                                seenChannels.insert((*m)->channelKey.text());
                                                return m;
                                            });
    // Two bad categories and one bad guide address give 3 here. The caller adds them only if it
    // keeps the playlist.
    defects += inner.skipped;
    return BackupPlaylist(std::move(d));
}

std::optional<BackupHistory> readHistory(const Json &v, qint64 &defects)
{
    if (!v.is_object())
        return std::nullopt;
    const auto type = mediaKindOfValue(jsonMember(v, "type"));
    const auto watchedAt = backupDateTimeOf(jsonMember(v, "watchedAt"));
    const Json *playlist = jsonMember(v, "playlist");
    const Json *key = jsonMember(v, "key");
    const Json *seriesKey = jsonMember(v, "seriesKey");
    const Json *name = jsonMember(v, "name");
    const Json *image = jsonMember(v, "image");
    const Json *hidden = jsonMember(v, "hiddenFromCw");
    if (!type || !watchedAt || !isText(playlist) || !isItemKeyText(key) ||
        !(isAbsentOrNull(seriesKey) || isItemKeyText(seriesKey)) || !isText(name) || !isOptionalText(image) ||
        !hidden || !hidden->is_boolean())
        return std::nullopt;
    auto nonNegative = [](const Json *e) {
        const auto n = integerOf(e);
        // Zero is a valid value; -1 gives none and one defect.
        return n && *n >= 0 ? n : std::nullopt;
    };
    BackupHistory::Data d;
    d.playlist = textOf(playlist);
    d.type = *type;
    d.key = ItemKey::fromValidText(textOf(key));
    if (!isAbsentOrNull(seriesKey))
        d.seriesKey = ItemKey::fromValidText(textOf(seriesKey));
    d.name = textOf(name);
    d.image = optionalTextOf(image);
    d.positionMs = nullable<qint64>(jsonMember(v, "positionMs"), defects, nonNegative);
    d.durationMs = nullable<qint64>(jsonMember(v, "durationMs"), defects, nonNegative);
    d.watchedAt = *watchedAt;
    d.hiddenFromCw = hidden->get<bool>();
    return BackupHistory(std::move(d));
}

std::optional<BackupEpgSource> readEpgSource(const Json &v, qint64 &)
{
    if (!v.is_object())
        return std::nullopt;
    const Json *url = jsonMember(v, "url");
    const auto shift = integerOf(jsonMember(v, "shiftMin"));
    // The shift is required and both limits are inclusive: 1440 is kept, 1441 drops the source
    // rather than being clamped.
    if (!isHttpUrl(url) || !shift || *shift < -1440 || *shift > 1440)
        return std::nullopt;
    return BackupEpgSource({textOf(url), *shift});
}

std::optional<BackupFavorite> readFavorite(const Json &v, qint64 &)
{
    if (!v.is_object())
        return std::nullopt;
    const auto type = sectionOfValue(jsonMember(v, "type"));
    const auto addedAt = backupDateTimeOf(jsonMember(v, "addedAt"));
    const Json *playlist = jsonMember(v, "playlist");
    const Json *key = jsonMember(v, "key");
    const Json *name = jsonMember(v, "name");
    const Json *image = jsonMember(v, "image");
    if (!type || !addedAt || !isText(playlist) || !isItemKeyText(key) || !isText(name) || !isOptionalText(image))
        return std::nullopt;
    return BackupFavorite(
        {textOf(playlist), *type, ItemKey::fromValidText(textOf(key)), textOf(name), optionalTextOf(image), *addedAt});
}

std::optional<BackupLock> readLock(const Json &v, qint64 &)
{
    if (!v.is_object())
        return std::nullopt;
    const auto section = sectionOfValue(jsonMember(v, "section"));
    const Json *playlist = jsonMember(v, "playlist");
    const Json *extId = jsonMember(v, "extId");
    const Json *name = jsonMember(v, "name");
    if (!section || !isText(playlist) || !isText(extId) || !isText(name))
        return std::nullopt;
    return BackupLock({textOf(playlist), *section, textOf(extId), textOf(name)});
}

// Marked noreturn so that the compiler knows the code after a failed check, which dereferences the
// tested pointers, is not reached.
[[noreturn]] void invalidContent() { throw BackupCodecException(BackupCodecError::invalidContent); }

} // namespace

// The whole shape is checked before any element is read, so a refusal throws without partial
// results. From step 2 on, defects in the content are counted rather than refused.
BackupDataParse importBackupSections(const Json *data)
{
    // 1. Shape.
    if (!data || !data->is_object())
        invalidContent();
    const Json *playlists = jsonMember(*data, "playlists");
    if (!playlists || !playlists->is_array())
        invalidContent();
    for (const char *key : {"epgSources", "favorites", "history"}) {
        // A missing section is fine, but a present null is not an array and refuses the backup,
        // although null passes as an empty list inside a playlist.
        if (const Json *list = jsonMember(*data, key); list && !list->is_array())
            invalidContent();
    }
    for (const char *key : {"parental", "settings"}) {
        if (const Json *object = jsonMember(*data, key); object && !object->is_object())
            invalidContent();
    }

    SectionReader reader;
    BackupData::Data out;

    // 2. Playlists; the accepted uids link the later sections.
    QSet<QString> uids;
    out.playlists = reader.list<BackupPlaylist>(playlists, [&](const Json &e, qint64 &f) {
        auto playlist = readPlaylist(e, f);
        // For a repeated uid the first playlist wins. History, favorites and locks that name this
        // uid then belong to the one that was kept.
        if (!playlist || uids.contains((*playlist)->uid))
            return std::optional<BackupPlaylist>();
        uids.insert((*playlist)->uid);
        return playlist;
    });

    // 3. History, one element per (playlist, type, key): the latest wins, in
    // the place where its group first appeared.
    QHash<QString, qsizetype> groups;
    if (const Json *history = jsonMember(*data, "history")) {
        for (const Json &element : *history) {
            qint64 defects = 0;
            auto item = readHistory(element, defects);
            if (!item || !uids.contains((*item)->playlist)) {
                ++reader.skipped;
                continue;
            }
            const QString group = identityOf((*item)->playlist, int((*item)->type), (*item)->key.text());
            const auto held = groups.constFind(group);
            if (held == groups.constEnd()) {
                groups.insert(group, out.history.size());
                out.history.append(std::move(*item));
                reader.skipped += defects;
                continue;
            }
            // One of the two records is lost whichever wins, so this counts once. Times 10, 30, 20
            // for one key: 10 is stored at index 0, 30 replaces it, 20 is dropped, and two are
            // skipped. On equal times the earlier element stays.
            ++reader.skipped;
            if ((*item)->watchedAt > out.history[*held]->watchedAt) {
                out.history[*held] = std::move(*item);
                reader.skipped += defects;
            }
        }
    }

    // 4. Settings: the carried keys only, each value as its descriptor
    // accepts it, kept in its stored form.
    if (const Json *settings = jsonMember(*data, "settings")) {
        JsonObject kept;
        for (const auto &[key, value] : settings->items()) {
            const SettingDescriptor *descriptor = findSettingDescriptor(QString::fromStdString(key));
            // Unknown keys, settings that are not portable and "parental." keys each cost one. The
            // decode call serves only as a test; its result is dropped and the JSON value is
            // stored unchanged.
            if (!descriptor || !carriedSettingDescriptors().contains(descriptor) || !descriptor->decode(value)) {
                ++reader.skipped;
                continue;
            }
            kept[key] = value;
        }
        out.settings = BackupSettings(std::move(kept));
    }

    // 5. Guide sources, one per address.
    QSet<QString> sourceUrls;
    out.epgSources = reader.list<BackupEpgSource>(jsonMember(*data, "epgSources"), [&](const Json &e, qint64 &f) {
        auto source = readEpgSource(e, f);
        // Addresses are compared as exact text and the first one wins, even if a later entry has
        // another shift. Sources are not tied to a playlist, so uids is not consulted.
        if (!source || sourceUrls.contains((*source)->url))
            return std::optional<BackupEpgSource>();
        sourceUrls.insert((*source)->url);
        return source;
    });

    // 6. Favorites of accepted playlists, one per (playlist, type, key).
    QSet<QString> favoriteIds;
    out.favorites = reader.list<BackupFavorite>(jsonMember(*data, "favorites"), [&](const Json &e, qint64 &f) {
        auto favorite = readFavorite(e, f);
        if (!favorite || !uids.contains((*favorite)->playlist))
            return std::optional<BackupFavorite>();
        const QString id = identityOf((*favorite)->playlist, int((*favorite)->type), (*favorite)->key.text());
        // The first favorite wins whatever its addedAt says, unlike history, where the latest
        // record does.
        if (favoriteIds.contains(id))
            return std::optional<BackupFavorite>();
        favoriteIds.insert(id);
        return favorite;
    });

    // 7. Parental control.
    if (const Json *parental = jsonMember(*data, "parental")) {
        BackupParental::Data p;
        auto boolean = [](const Json *e) {
            return e->is_boolean() ? std::optional<bool>(e->get<bool>()) : std::nullopt;
        };
        // The parental object is kept whatever its fields hold, so their defects go straight into
        // the total.
        p.enabled = withDefault(jsonMember(*parental, "enabled"), false, reader.skipped, boolean);
        p.autoLockAdult = withDefault(jsonMember(*parental, "autoLockAdult"), true, reader.skipped, boolean);
        p.pinHash = withDefault(jsonMember(*parental, "pinHash"), QString(), reader.skipped,
                                [](const Json *e) -> std::optional<QString> {
                                    if (!isText(e) || !isPinHashOrEmpty(SettingValue(textOf(e))))
                                        return std::nullopt;
                                    return textOf(e);
                                });
        // Protection cannot be on without a PIN hash. With "enabled" true and a damaged "pinHash",
        // the hash falls back to empty at a cost of one and enabled is cleared at no further cost.
        // This has to come after both fields are read.
        if (p.pinHash.isEmpty())
            p.enabled = false;
        QSet<QString> lockIds;
        p.locks = reader.list<BackupLock>(jsonMember(*parental, "locked"), [&](const Json &e, qint64 &f) {
            auto lock = readLock(e, f);
            // The playlist must be an accepted one, but the lock is not matched against that
            // playlist's categories, so a lock for a category missing from the backup is kept.
            if (!lock || !uids.contains((*lock)->playlist))
                return std::optional<BackupLock>();
            const QString id = identityOf((*lock)->playlist, int((*lock)->section), (*lock)->extId);
            if (lockIds.contains(id))
                return std::optional<BackupLock>();
            lockIds.insert(id);
            return lock;
        });
        out.parental = BackupParental(std::move(p));
    }

    return BackupDataParse{BackupData(std::move(out)), reader.skipped};
}

} // namespace torvel
