/*
 * Exposes the text helpers to QML through one L10nTexts object per language, all created up front
 * and owned by L10nBridge. Changing the language swaps which object `texts` returns and emits
 * languageChanged, so bindings read the new one. The text objects share the bridge's clock by
 * pointer, while most of their methods just add their own language, direction or current time to a
 * call of the free functions.
 */
#include "frame/l10n/l10n_bridge.h"

#include <QJSEngine>

namespace torvel {

namespace {

// Does nothing when no script engine is associated with the object, so callers must still return a
// usable value themselves.
void raiseScriptError(const QObject *object, const QString &message)
{
    if (QJSEngine *engine = qjsEngine(object))
        engine->throwError(QJSValue::RangeError, message);
}

} // namespace

L10nTexts::L10nTexts(AppLanguage language, const TimeSource *now, QObject *parent)
    : QObject(parent), language_(language), now_(now)
{}

QDateTime L10nTexts::currentTime() const
{
    // The clock is read through the pointer on every call, so a source set later on the bridge
    // takes effect in all languages at once. The pointer must be non-null and outlive this object.
    const long long ms = floorMillisSinceEpoch((*now_)());
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

Qt::LayoutDirection L10nTexts::layoutDirection() const
{
    return language_ == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

QString L10nTexts::counted(const QString &message, qint64 n, const QString &extra) const
{
    const auto id = countedMessageByName(message);
    if (!id) {
        raiseScriptError(this, QStringLiteral("L10n: no counted message named \"%1\"").arg(message));
        return {};
    }
    return localizations().counted(*id, n, extra);
}

QString pickText(const L10nTexts *texts, QStringView fr, QStringView en, QStringView ar)
{
    return texts ? texts->localizations().pick(fr, en, ar) : en.toString();
}

QString L10nTexts::pick(const QString &fr, const QString &en, const QString &ar) const
{
    return localizations().pick(fr, en, ar);
}

QString L10nTexts::isolateLtr(const QString &text) const { return torvel::isolateLtr(text); }

QString L10nTexts::isolateFirstStrong(const QString &text) const { return torvel::isolateFirstStrong(text); }

QString L10nTexts::formatThousands(qint64 value) const { return torvel::formatThousands(value); }

QString L10nTexts::formatStorageSize(qint64 bytes) const { return torvel::formatStorageSize(language_, bytes); }

Qt::LayoutDirection L10nTexts::textDirectionFor(const QString &text) const
{
    return torvel::textDirectionFor(layoutDirection(), text);
}

int L10nTexts::startTextAlign() const { return int(torvel::startTextAlign(layoutDirection())); }

QString L10nTexts::localDateText(const QDateTime &date) const { return torvel::localDateText(localeName(), date); }

QString L10nTexts::timeAgoText(const QDateTime &then) const
{
    return torvel::timeAgoText(localizations(), then, currentTime());
}

QString L10nTexts::lastUpdatedText(const QVariant &lastUpdate) const
{
    // Stays empty for null, undefined or anything not convertible to a date, which selects the
    // "not updated yet" text.
    std::optional<QDateTime> moment;
    if (lastUpdate.isValid() && !lastUpdate.isNull() && lastUpdate.canConvert<QDateTime>())
        moment = lastUpdate.toDateTime();
    return torvel::lastUpdatedText(localizations(), moment, currentTime());
}

QString L10nTexts::addedAgoText(qint64 days) const { return torvel::addedAgoText(localizations(), days); }

L10nBridge::L10nBridge(QObject *parent) : QObject(parent)
{
    // The enumerator's value is the array index, so a new language needs both an entry in this
    // list and a larger array; otherwise texts() would return null or read past the end.
    for (AppLanguage language : {AppLanguage::ar, AppLanguage::en, AppLanguage::fr})
        texts_[static_cast<size_t>(language)] = new L10nTexts(language, &now_, this);
}

L10nTexts *L10nBridge::texts() const { return texts_[static_cast<size_t>(language_)]; }

void L10nBridge::setLanguage(AppLanguage language)
{
    // Setting the same language again emits nothing, which spares the bindings a needless
    // re-evaluation.
    if (language == language_)
        return;
    // The member changes before the signal, because bindings read it again while the signal is
    // being delivered.
    language_ = language;
    emit languageChanged();
}

void L10nBridge::setLocaleName(const QString &localeTag)
{
    const auto language = appLanguageFromCode(canonicalLanguageCode(localeTag));
    if (!language) {
        raiseScriptError(this, QString::fromUtf8(UnsupportedLocaleError(localeTag).what()));
        return;
    }
    setLanguage(*language);
}

} // namespace torvel
