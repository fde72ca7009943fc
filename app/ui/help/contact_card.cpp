/*
 * Turns the container's support links into tiles for QML. The links are loaded when the component
 * completes, while the texts object arrives through a property; either one emits `changed`, and
 * the getters then build their results from both. Without links the list is empty and the empty()
 * flag is true.
 */
#include "ui/help/contact_card.h"

#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "ui/help/help_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/settings/settings_texts.h"

namespace torvel {

ContactCardModel::ContactCardModel(QObject *parent) : QObject(parent) {}

// With no container the links stay empty. A failed read ends the same way but is logged, so the
// card still appears.
void ContactCardModel::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    try {
        links_ = *container->read(supportLinksProvider());
    } catch (...) {
        links_.clear();
        logLine(QStringLiteral("contact card: no support links: %1").arg(failureText(std::current_exception())));
    }
    emit changed();
}

void ContactCardModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit changed();
}

QString ContactCardModel::title() const { return helpText(localizationsOf(texts_), HelpText::contactTitle); }

QString ContactCardModel::message() const { return helpText(localizationsOf(texts_), HelpText::contactMessage); }

QString ContactCardModel::emptyTitle() const { return helpText(localizationsOf(texts_), HelpText::contactEmptyTitle); }

QString ContactCardModel::emptyMessage() const
{
    return helpText(localizationsOf(texts_), HelpText::contactEmptyMessage);
}

// The code carries the address unaltered. Only the visible label is isolated, since the isolate's
// invisible characters would otherwise become part of the scanned text.
QVariantList ContactCardModel::tiles() const
{
    const AppLocalizations &l10n = localizationsOf(texts_);
    QVariantList out;
    for (const SupportLink &link : links_)
        out.append(QVariant::fromValue(SupportTileView{enumText(link.channel), supportChannelLabel(l10n, link.channel),
                                                       link.address, isolateLtr(supportAddressLabel(link.address))}));
    return out;
}

// The width depends on the number of links too, so QML has to ask again after `changed`.
qreal ContactCardModel::tileWidth(qreal width) const { return contactTileLayout(width, int(links_.size())).tileWidth; }

qreal ContactCardModel::qrSize(qreal width) const { return contactTileLayout(width, int(links_.size())).qrSize; }

} // namespace torvel
