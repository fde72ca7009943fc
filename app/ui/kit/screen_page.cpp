/*
 * Holds back a page's one start until QML has completed the object, a container is known and the
 * subclass agrees. componentComplete and the setters of location and id each try again, so
 * whichever comes last starts the page. Once disposed, a page can no longer start.
 */
#include "ui/kit/screen_page.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "ui/kit/ui_services.h"

#include <QQmlEngine>

namespace torvel {

ScreenPage::ScreenPage(QObject *parent) : QObject(parent) {}

ScreenPage::~ScreenPage() { dispose(); }

void ScreenPage::componentComplete()
{
    complete_ = true;
    tryStart();
}

void ScreenPage::setPageLocation(const QString &location)
{
    if (location == pageLocation_)
        return;
    pageLocation_ = location;
    pageLocationChanged();
    emit pageChanged();
    tryStart();
}

void ScreenPage::setPageId(const QVariant &id)
{
    std::optional<quint64> next;
    bool ok = false;
    const quint64 value = id.toULongLong(&ok);
    // An undefined, null or non-numeric id clears the number, so pageId() goes back to undefined.
    if (id.isValid() && !id.isNull() && ok)
        next = value;
    if (next == pageId_)
        return;
    pageId_ = next;
    pageIdChanged();
    emit pageChanged();
    tryStart();
}

void ScreenPage::setTexts(L10nTexts *texts)
{
    if (texts == texts_)
        return;
    texts_ = texts;
    languageChanged();
    emit textsChanged();
}

L10nTexts *ScreenPage::texts() const { return texts_; }

const AppLocalizations &ScreenPage::l10n() const { return localizationsOf(texts_); }

bool ScreenPage::focusFollowsKeys() const
{
    QQmlEngine *engine = qmlEngine(this);
    auto *services =
        engine ? engine->singletonInstance<UiServices *>(qmlTypeId("Torvel", 1, 0, "UiServices")) : nullptr;
    return services && services->opensFocused();
}

void ScreenPage::dispose()
{
    if (scope_.disposed())
        return;
    // Runs while the scope is still open, so an override can still use it.
    disposing();
    scope_.dispose();
}

void ScreenPage::tryStart()
{
    if (started_ || !complete_ || scope_.disposed())
        return;
    // A container set beforehand is kept.
    if (!container_)
        container_ = UiServices::containerOf(this);
    if (!container_) {
        if (!missingContainerLogged_)
            logLine(QStringLiteral("ui: %1 has no container").arg(QString::fromLatin1(metaObject()->className())));
        // Every setter may come through here again; the flag keeps the log to one line a page.
        missingContainerLogged_ = true;
        return;
    }
    if (!canStart())
        return;
    // Set before the call, so a setter used inside start() cannot start the page twice.
    started_ = true;
    start();
}

} // namespace torvel
