#pragma once

// How QML reaches the texts: the singleton Torvel.L10n holds the current
// language; its `texts` property is the text object of that language, so a
// binding such as `L10n.texts.counted("channelCountText", n)` runs again when
// the language changes.

#include "frame/clock.h"
#include "frame/l10n/app_localizations.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace torvel {

// The texts and text helpers of one language, for QML.
class L10nTexts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection CONSTANT)

public:
    // `now` gives the current time of the relative-time phrases.
    L10nTexts(AppLanguage language, const TimeSource *now, QObject *parent = nullptr);

    const AppLocalizations &localizations() const { return appLocalizationsFor(language_); }
    QString localeName() const { return languageCode(language_); }
    Qt::LayoutDirection layoutDirection() const;

    // A counted message by its member name ("channelCountText"); an unknown
    // name gives an empty text and a JavaScript error.
    Q_INVOKABLE QString counted(const QString &message, qint64 n, const QString &extra = {}) const;
    Q_INVOKABLE QString pick(const QString &fr, const QString &en, const QString &ar) const;
    Q_INVOKABLE QString isolateLtr(const QString &text) const;
    Q_INVOKABLE QString isolateFirstStrong(const QString &text) const;
    Q_INVOKABLE QString formatThousands(qint64 value) const;
    Q_INVOKABLE QString formatStorageSize(qint64 bytes) const;
    Q_INVOKABLE Qt::LayoutDirection textDirectionFor(const QString &text) const;
    Q_INVOKABLE int startTextAlign() const;
    Q_INVOKABLE QString localDateText(const QDateTime &date) const;
    // Relative-time phrases against the current time; `lastUpdate` may be
    // null or undefined (never updated).
    Q_INVOKABLE QString timeAgoText(const QDateTime &then) const;
    Q_INVOKABLE QString lastUpdatedText(const QVariant &lastUpdate) const;
    Q_INVOKABLE QString addedAgoText(qint64 days) const;

private:
    QDateTime currentTime() const;

    AppLanguage language_;
    const TimeSource *now_;
};

// The localizations of `texts`; the English ones when there are none.
inline const AppLocalizations &localizationsOf(const L10nTexts *texts)
{
    return texts ? texts->localizations() : appLocalizationsFor(AppLanguage::en);
}

// The text of the language of `texts`; the English one when there are none.
QString pickText(const L10nTexts *texts, QStringView fr, QStringView en, QStringView ar);

// A screen's texts made once per language by `T::make(l10n)` and handed out
// for the language of `texts` (English without any).
template <typename T>
const T &textsMadeFor(const L10nTexts *texts)
{
    static const std::array<T, 3> made{T::make(appLocalizationsFor(AppLanguage::fr)),
                                       T::make(appLocalizationsFor(AppLanguage::en)),
                                       T::make(appLocalizationsFor(AppLanguage::ar))};
    const AppLanguage language = texts ? texts->localizations().language() : AppLanguage::en;
    return made[language == AppLanguage::fr ? 0 : language == AppLanguage::ar ? 2 : 1];
}

class L10nBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY languageChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY languageChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts NOTIFY languageChanged)

public:
    explicit L10nBridge(QObject *parent = nullptr);

    const AppLocalizations &localizations() const { return appLocalizationsFor(language_); }

    AppLanguage language() const { return language_; }
    void setLanguage(AppLanguage language);

    QString localeName() const { return languageCode(language_); }
    // Takes a locale tag ("fr", "fr_CA"); an unsupported one keeps the
    // current language and raises a JavaScript error in the calling engine.
    void setLocaleName(const QString &localeTag);

    Qt::LayoutDirection layoutDirection() const { return texts()->layoutDirection(); }
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    L10nTexts *texts() const;

    // The clock of the relative-time phrases (the device's until the
    // application hands its corrected clock over).
    void setNowSource(TimeSource now) { now_ = std::move(now); }

signals:
    void languageChanged();

private:
    AppLanguage language_ = AppLanguage::en;
    TimeSource now_ = systemUtcNow;
    std::array<L10nTexts *, 3> texts_{};
};

} // namespace torvel
