/*
 * Backs localized texts and formats for script code, with the current language as its one piece of
 * state. The formatting methods hand their arguments to the shared functions of the same name and
 * add the current direction or locale where one is needed. A bad name from a script is answered
 * with a script exception and leaves the language as it was.
 */
#include "frame/l10n_bridge.h"

#include <QJSEngine>

namespace torvel {

L10nBridge::L10nBridge(QObject *parent)
    : QObject(parent)
{
}

void L10nBridge::setLanguage(AppLanguage language)
{
    // An unchanged language returns before the signal, and the new one is stored first, so a slot
    // that reads the bridge already sees it.
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

void L10nBridge::setLocaleName(const QString &localeTag)
{
    const auto language = appLanguageFromCode(canonicalLanguageCode(localeTag));
    if (!language) {
        raiseScriptError(UnsupportedLocaleError(localeTag).what());
        return;
    }
    setLanguage(*language);
}

Qt::LayoutDirection L10nBridge::layoutDirection() const
{
    return m_language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

QString L10nBridge::counted(const QString &message, qint64 n, const QString &extra) const
{
    const auto id = countedMessageByName(message);
    if (!id) {
        raiseScriptError(QStringLiteral("L10n.counted: no counted message named \"%1\"").arg(message));
        return {};
    }
    return localizations().counted(*id, n, extra);
}

QString L10nBridge::pick(const QString &fr, const QString &en, const QString &ar) const
{
    return localizations().pick(fr, en, ar);
}

QString L10nBridge::isolateLtr(const QString &text) const
{
    return torvel::isolateLtr(text);
}

QString L10nBridge::isolateFirstStrong(const QString &text) const
{
    return torvel::isolateFirstStrong(text);
}

QString L10nBridge::formatThousands(qint64 value) const
{
    return torvel::formatThousands(value);
}

Qt::LayoutDirection L10nBridge::textDirectionFor(const QString &text) const
{
    return torvel::textDirectionFor(layoutDirection(), text);
}

int L10nBridge::startTextAlign() const
{
    return int(torvel::startTextAlign(layoutDirection()));
}

QString L10nBridge::localDateText(const QDateTime &date) const
{
    return torvel::localDateText(localeName(), date);
}

void L10nBridge::raiseScriptError(const QString &message) const
{
    // No engine is found when the object belongs to none, and the message is then dropped.
    // throwError does not unwind C++, so callers return by themselves.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::RangeError, message);
}

} // namespace torvel
