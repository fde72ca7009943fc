/*
 * Gathers facts about the device and presents them as a login storage card and a grid of rows.
 * start() reads each source separately, so one that fails falls back to a default or stays unset
 * while the others still show. The card and rows are then built on demand from the stored values
 * and the current language. A later change of the version label emits `changed`, which makes QML
 * read them again.
 */
#include "ui/help/device_info_page.h"

#include "data/database_providers.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/package_info.h"
#include "frame/provider_container.h"
#include "ui/help/device_info_rules.h"
#include "ui/help/help_texts.h"
#include "ui/kit/theme_rules.h"

namespace torvel {

DeviceInfoTexts DeviceInfoTexts::make(const AppLocalizations &l10n)
{
    return {helpText(l10n, HelpText::deviceInfoTitle), helpText(l10n, HelpText::deviceInfoSubtitle),
            helpText(l10n, HelpText::loginStorageCaption)};
}

const DeviceInfoTexts &DeviceInfoTexts::of(const L10nTexts *texts) { return textsMadeFor<DeviceInfoTexts>(texts); }

// The profile starts as the desktop default, so card() and rows() can dereference it even before
// start() has run.
DeviceInfoPage::DeviceInfoPage(QObject *parent)
    : ScreenPage(parent), profile_(std::make_unique<DeviceProfile>(DeviceProfile::desktopDefault()))
{}

// Defined here because destroying the unique_ptr needs the complete DeviceProfile type.
DeviceInfoPage::~DeviceInfoPage() = default;

// The profile must be read first: if the form factor cannot be read, it is derived from the
// profile, and tv_ in turn follows from the form factor.
void DeviceInfoPage::start()
{
    ProviderContainer *c = container();
    try {
        *profile_ = *c->read(deviceProfileProvider());
    } catch (const std::exception &) {
        *profile_ = DeviceProfile::desktopDefault();
    }
    try {
        formFactor_ = *c->read(formFactorProvider());
    } catch (const std::exception &) {
        formFactor_ = profile_->formFactor();
    }
    tv_ = formFactor_ == FormFactor::tv;
    // Read once for this page; any failure leaves the storage unchecked.
    try {
        fallbackInUse_ = c->read(credentialStoreProvider())->fallbackInUse();
    } catch (...) {
        fallbackInUse_.reset();
        logLine(
            QStringLiteral("device information: login storage unknown: %1").arg(failureText(std::current_exception())));
    }
    try {
        // If this fails, the pointer is cleared and rows() passes no version, so the rest of the
        // page is unaffected.
        version_ = c->read(appVersionLabelProvider());
        scope().own(QObject::connect(version_.get(), &AppVersionLabel::changed, this, [this] { emit changed(); }));
    } catch (const std::exception &) {
        version_.reset();
    }
    emit changed();
}

DeviceLoginCard DeviceInfoPage::card() const
{
    const LoginStorageCardView card = loginStorageCard(l10n(), fallbackInUse_, profile_->platform);
    return {card.status, card.explanation, card.icon, card.iconColor, card.gradientFrom, card.gradientTo, card.pill};
}

QVariantList DeviceInfoPage::rows() const
{
    // The label reads "unknown" when the package information is missing:
    // shown like a label that is still pending.
    std::optional<QString> version = version_ ? version_->latest() : std::nullopt;
    // Case is ignored, so "Unknown" also compares as 0 and clears the version, whereas "1.2" is
    // kept.
    if (version && version->compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0)
        version.reset();
    QVariantList out;
    // The tile's last field is true for the row keyed "display" and false for the others.
    for (const DeviceInfoRow &row : deviceInfoRows(l10n(), *profile_, formFactor_, version))
        out.append(QVariant::fromValue(
            DeviceInfoTile{row.key, row.icon, row.label, row.value, row.badge, row.key == u"display"}));
    return out;
}

ThemeGradient DeviceInfoPage::cardGradient(const QColor &surface, const QColor &from, const QColor &to)
{
    // Both stops are mixed with the surface, so the tint follows the theme. `from` is weighted
    // 0.18 at the start and `to` 0.12 at the end, along the diagonal from {0, 0} to {1, 1}.
    return ThemeGradient(GradientValue{{{0, over(surface, from, 0.18)}, {1, over(surface, to, 0.12)}}, {0, 0}, {1, 1}});
}

qreal DeviceInfoPage::tileWidth(qreal gridWidth) { return deviceTileWidth(gridWidth); }

} // namespace torvel
