#include "ui/help/device_info_page.h"

#include "data/database_providers.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/package_info.h"
#include "ui/help/device_info_rules.h"
#include "ui/help/help_texts.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"

#include <QVariantMap>

namespace torvel {

namespace {

const AppLocalizations &deviceInfoLocalizations(const L10nTexts *texts)
{
    return texts ? texts->localizations() : appLocalizationsFor(AppLanguage::en);
}

QString loginCardKindName(LoginCardKind kind)
{
    switch (kind) {
    case LoginCardKind::fallback: return QStringLiteral("fallback");
    case LoginCardKind::protectedBySystem: return QStringLiteral("protected");
    case LoginCardKind::unchecked: break;
    }
    return QStringLiteral("unchecked");
}

} // namespace

DeviceInfoPage::DeviceInfoPage(QObject *parent)
    : QObject(parent), profile_(std::make_unique<DeviceProfile>(DeviceProfile::desktopDefault()))
{}

DeviceInfoPage::~DeviceInfoPage() { scope_.dispose(); }

void DeviceInfoPage::componentComplete()
{
    container_ = UiServices::containerOf(this);
    if (!container_)
        return;
    try {
        *profile_ = *container_->read(deviceProfileProvider());
    } catch (const std::exception &) {
        *profile_ = DeviceProfile::desktopDefault();
    }
    try {
        formFactor_ = *container_->read(formFactorProvider());
    } catch (const std::exception &) {
        formFactor_ = profile_->formFactor();
    }
    tv_ = formFactor_ == FormFactor::tv;
    // Read once for this page; any failure leaves the storage unchecked.
    try {
        fallbackInUse_ = container_->read(credentialStoreProvider())->fallbackInUse();
    } catch (...) {
        fallbackInUse_.reset();
        logLine(
            QStringLiteral("device information: login storage unknown: %1").arg(failureText(std::current_exception())));
    }
    try {
        version_ = container_->read(appVersionLabelProvider());
        scope_.own(QObject::connect(version_.get(), &AppVersionLabel::changed, this, [this] { emit changed(); }));
    } catch (const std::exception &) {
        version_.reset();
    }
    emit changed();
}

void DeviceInfoPage::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit changed();
}

QString DeviceInfoPage::title() const { return helpText(deviceInfoLocalizations(texts_), HelpText::deviceInfoTitle); }

QString DeviceInfoPage::subtitle() const
{
    return helpText(deviceInfoLocalizations(texts_), HelpText::deviceInfoSubtitle);
}

QString DeviceInfoPage::cardKind() const
{
    return loginCardKindName(
        loginStorageCard(deviceInfoLocalizations(texts_), fallbackInUse_, profile_->platform).kind);
}

QString DeviceInfoPage::cardCaption() const
{
    return helpText(deviceInfoLocalizations(texts_), HelpText::loginStorageCaption);
}

#define TORVEL_CARD_FIELD(getter, field)                                                                    \
    QString DeviceInfoPage::getter() const                                                                  \
    {                                                                                                       \
        return loginStorageCard(deviceInfoLocalizations(texts_), fallbackInUse_, profile_->platform).field; \
    }
TORVEL_CARD_FIELD(cardStatus, status)
TORVEL_CARD_FIELD(cardExplanation, explanation)
TORVEL_CARD_FIELD(cardIcon, icon)
TORVEL_CARD_FIELD(cardIconColor, iconColor)
TORVEL_CARD_FIELD(cardGradientFrom, gradientFrom)
TORVEL_CARD_FIELD(cardGradientTo, gradientTo)
TORVEL_CARD_FIELD(cardPill, pill)
#undef TORVEL_CARD_FIELD

QVariantList DeviceInfoPage::rows() const
{
    // The label reads "unknown" when the package information is missing:
    // shown like a label that is still pending.
    std::optional<QString> version = version_ ? version_->latest() : std::nullopt;
    if (version && version->compare(QStringLiteral("unknown"), Qt::CaseInsensitive) == 0)
        version.reset();
    QVariantList out;
    for (const DeviceInfoRow &row : deviceInfoRows(deviceInfoLocalizations(texts_), *profile_, formFactor_, version)) {
        out.append(QVariantMap{{QStringLiteral("key"), row.key},
                               {QStringLiteral("icon"), row.icon},
                               {QStringLiteral("label"), row.label},
                               {QStringLiteral("value"), row.value},
                               {QStringLiteral("badge"), row.badge},
                               {QStringLiteral("ltr"), row.key == u"display"}});
    }
    return out;
}

ThemeGradient DeviceInfoPage::cardGradient(const QColor &surface, const QColor &from, const QColor &to)
{
    return ThemeGradient(GradientValue{{{0, over(surface, from, 0.18)}, {1, over(surface, to, 0.12)}}, {0, 0}, {1, 1}});
}

qreal DeviceInfoPage::tileWidth(qreal gridWidth) { return deviceTileWidth(gridWidth); }

} // namespace torvel
