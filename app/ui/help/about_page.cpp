#include "ui/help/about_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/package_info.h"
#include "frame/provider_container.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/help/help_rules.h"
#include "ui/help/help_texts.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/update/update_panel_model.h"
#include "ui/update/update_texts.h"
#include "update/update_controller.h"

#include <QVariantMap>

#include <iterator>

namespace torvel {

// ---- shared parts ----

bool HelpPageCore::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return false;
    texts_ = texts;
    return true;
}

const AppLocalizations &HelpPageCore::l10n() const
{
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

ProviderContainer *HelpPageCore::container() const { return UiServices::containerOf(owner_); }

void HelpPageCore::push(const QString &location) const
{
    if (ProviderContainer *c = container())
        c->read(appRouterProvider())->pushLocation(location);
}

void HelpPageCore::keep(QCoro::Task<void> task)
{
    std::erase_if(running_, [](const auto &t) { return t->isReady(); });
    running_.push_back(std::make_unique<QCoro::Task<void>>(std::move(task)));
}

void HelpPageCore::back()
{
    ProviderContainer *c = container();
    if (!c)
        return;
    auto router = c->read(appRouterProvider());
    keep(goHomeOrExit(*c, l10n(), *router, [alive = scope_.token()] { return alive.alive(); }));
}

// ---- About ----

namespace {

enum class AboutLinkAction { licences, privacy, terms, whatsNew, checkForUpdates };

struct AboutLinkRow {
    const char *key;
    HelpText label;
    const char *icon;
    AboutLinkAction action;
};

// In the page's order; the first one takes the page's initial focus.
constexpr AboutLinkRow kAboutLinks[] = {
    {"about-licenses", HelpText::openSourceLicences, "document", AboutLinkAction::licences},
    {"about-privacy", HelpText::privacyPolicy, "privacyShield", AboutLinkAction::privacy},
    {"about-terms", HelpText::termsOfUse, "gavel", AboutLinkAction::terms},
    {"about-whats-new", HelpText::whatsNew, "newRelease", AboutLinkAction::whatsNew},
    {"about-check-updates", HelpText::checkForUpdates, "systemUpdate", AboutLinkAction::checkForUpdates},
};

} // namespace

void AboutPage::setTexts(L10nTexts *texts)
{
    if (core_.setTexts(texts))
        emit changed();
}

void AboutPage::componentComplete()
{
    ProviderContainer *c = core_.container();
    if (!c)
        return;
    ProviderContainer &container = *c;
    package_ = container.read(packageInfoProvider());
    core_.scope().own(connect(package_.get(), &PackageInfoFeed::changed, this, &AboutPage::changed));
    platform_ = int(container.read(deviceProfileProvider())->platform);
    formFactor_ = int(*container.read(formFactorProvider()));
    emit changed();
}

QString AboutPage::title() const { return helpText(core_.l10n(), HelpText::about); }
QString AboutPage::backLabel() const { return helpText(core_.l10n(), HelpText::back); }
QString AboutPage::tagline() const { return helpText(core_.l10n(), HelpText::tagline); }

QString AboutPage::versionText() const
{
    const std::optional<PackageInfo> info =
        package_ && package_->settled() ? package_->latest() : std::optional<PackageInfo>();
    return isolateLtr(aboutVersionText(core_.l10n(), info));
}

QString AboutPage::versionLabel() const { return helpText(core_.l10n(), HelpText::versionLabel); }
QString AboutPage::platformLabel() const { return helpText(core_.l10n(), HelpText::platformLabel); }

QString AboutPage::platformText() const
{
    return aboutPlatformText(core_.l10n(), platform_ < 0 ? currentPlatform() : DevicePlatform(platform_));
}

QString AboutPage::deviceTypeLabel() const { return helpText(core_.l10n(), HelpText::deviceTypeLabel); }

QString AboutPage::deviceTypeText() const
{
    return aboutDeviceTypeText(core_.l10n(), formFactor_ < 0 ? FormFactor::desktop : FormFactor(formFactor_));
}

QString AboutPage::licenceLine() const { return helpText(core_.l10n(), HelpText::licenceLine); }

QVariantList AboutPage::links() const
{
    QVariantList out;
    bool first = true;
    for (const AboutLinkRow &row : kAboutLinks) {
        out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(row.key)},
                               {QStringLiteral("label"), helpText(core_.l10n(), row.label)},
                               {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                               {QStringLiteral("autofocus"), first}});
        first = false;
    }
    return out;
}

bool AboutPage::sideBySide(qreal width) const { return aboutColumns(width).sideBySide; }
qreal AboutPage::startColumnWidth(qreal width, qreal gap) const { return aboutColumns(width, gap).startWidth; }
qreal AboutPage::endColumnWidth(qreal width, qreal gap) const { return aboutColumns(width, gap).endWidth; }

void AboutPage::openLink(int index)
{
    if (index < 0 || index >= int(std::size(kAboutLinks)))
        return;
    switch (kAboutLinks[index].action) {
    case AboutLinkAction::licences: core_.push(QStringLiteral("/about/licenses")); break;
    case AboutLinkAction::privacy: core_.push(buildLocation(QStringLiteral("/about/legal/privacy"))); break;
    case AboutLinkAction::terms: core_.push(buildLocation(QStringLiteral("/about/legal/terms"))); break;
    case AboutLinkAction::whatsNew: core_.push(QStringLiteral("/about/whats-new")); break;
    case AboutLinkAction::checkForUpdates:
        if (ProviderContainer *c = core_.container())
            core_.keep(
                checkForUpdatesFromAbout(*c, core_.l10n(), [alive = core_.scope().token()] { return alive.alive(); }));
        break;
    }
}

// ---- What's new ----

namespace {

struct WhatsNewRow {
    const char *icon;
    QColor color;
    HelpText title;
    HelpText text;
};

const WhatsNewRow kWhatsNew[] = {
    {"playlistCheck", Theme::coral(), HelpText::featurePlaylistsTitle, HelpText::featurePlaylistsText},
    {"eventNote", Theme::violet(), HelpText::featureGuideTitle, HelpText::featureGuideText},
    {"devices", Theme::blue(), HelpText::featureScreensTitle, HelpText::featureScreensText},
    {"translate", Theme::green(), HelpText::featureLanguagesTitle, HelpText::featureLanguagesText},
};

} // namespace

void WhatsNewPage::setTexts(L10nTexts *texts)
{
    if (core_.setTexts(texts))
        emit changed();
}

void WhatsNewPage::componentComplete() {}

QString WhatsNewPage::backLabel() const { return helpText(core_.l10n(), HelpText::back); }

QString WhatsNewPage::heading() const
{
    return helpText(core_.l10n(), HelpText::whatsNewHeading, isolateLtr(QStringLiteral("1.0")));
}

QString WhatsNewPage::subtitle() const { return helpText(core_.l10n(), HelpText::whatsNewLine); }

QVariantList WhatsNewPage::features() const
{
    QVariantList out;
    for (const WhatsNewRow &row : kWhatsNew)
        out.append(QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                               {QStringLiteral("color"), row.color},
                               {QStringLiteral("title"), helpText(core_.l10n(), row.title)},
                               {QStringLiteral("text"), helpText(core_.l10n(), row.text)}});
    return out;
}

// ---- Update ----

void UpdatePage::setTexts(L10nTexts *texts)
{
    if (core_.setTexts(texts))
        emit changed();
}

void UpdatePage::componentComplete()
{
    ProviderContainer *c = core_.container();
    if (!c)
        return;
    const auto service = c->read(updateControllerProvider());
    working_ = service->isWorking();
    systemPackages_ = service->updatesFromSystemPackages();
    emit changed();
}

void UpdatePage::setPageId(const QVariant &id)
{
    if (pageId_ == id)
        return;
    pageId_ = id;
    emit changed();
}

QString UpdatePage::title() const { return helpText(core_.l10n(), HelpText::checkForUpdates); }
QString UpdatePage::message() const
{
    return systemPackages_ ? updateText(core_.l10n(), UpdateText::systemPackages)
                           : helpText(core_.l10n(), HelpText::upToDate);
}
QString UpdatePage::backLabel() const { return helpText(core_.l10n(), HelpText::back); }
QString UpdatePage::helpLabel() const { return helpText(core_.l10n(), HelpText::help); }
QString UpdatePage::aboutLabel() const { return helpText(core_.l10n(), HelpText::about); }

bool UpdatePage::handleKey(int key)
{
    if (!working_ || !isBackKey(key))
        return false;
    askToExit();
    return true;
}

bool UpdatePage::handleBack()
{
    if (!working_)
        return false;
    askToExit();
    return true;
}

void UpdatePage::openHelp() { core_.push(QStringLiteral("/help")); }
void UpdatePage::openAbout() { core_.push(QStringLiteral("/about")); }

bool UpdatePage::stillShown() const
{
    if (core_.scope().disposed())
        return false;
    ProviderContainer *c = core_.container();
    if (!c || !pageId_.isValid())
        return c != nullptr;
    return c->read(appRouterProvider())->topPageId() == pageId_.toULongLong();
}

void UpdatePage::askToExit()
{
    ProviderContainer *c = core_.container();
    if (!c || asking_)
        return;
    asking_ = true;
    core_.scope().run(confirmExit(*c, core_.l10n()), [this, c](bool exit) {
        asking_ = false;
        if (exit && stillShown())
            core_.keep(runAppExitAction(*c));
    });
}

} // namespace torvel
