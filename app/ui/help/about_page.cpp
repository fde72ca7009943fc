/*
 * Supplies the texts, tiles and navigation of two help pages. Translated strings are looked up on
 * each read and not stored, so emitting `changed` is enough to make QML fetch them again in
 * another language. The About page's start() adds what comes from the container: the package feed,
 * the platform and the form factor; before that, the getters answer with defaults. Its tiles and
 * their actions share one table, so the index QML hands back selects the same row that links()
 * listed.
 */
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
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/update/update_panel_model.h"
#include "ui/update/update_texts.h"
#include "update/update_controller.h"

#include <iterator>

namespace torvel {

// ---- shared parts ----

void pushHelpLocation(ProviderContainer *container, const QString &location)
{
    if (container)
        container->read(appRouterProvider())->pushLocation(location);
}

// The callback holds its own copy of the token and no pointer to the page, because the question
// about closing can still be open after the page is gone.
void helpPageBack(ProviderContainer *container, const AppLocalizations &l10n, ScreenScope::Token alive)
{
    if (!container)
        return;
    auto router = container->read(appRouterProvider());
    goHomeOrExit(*container, l10n, *router, [alive] { return alive.alive(); }); // runs on by itself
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

// Expects a container to be present. The feed may settle after this returns; its signal then makes
// QML read versionText() again. The scope owns that connection. Platform and form factor are read
// once and connect to no signal, so the last emit is what publishes them.
void AboutPage::start()
{
    ProviderContainer &c = *container();
    package_ = c.read(packageInfoProvider());
    scope().own(connect(package_.get(), &PackageInfoFeed::changed, this, &AboutPage::changed));
    platform_ = int(c.read(deviceProfileProvider())->platform);
    formFactor_ = int(*c.read(formFactorProvider()));
    emit changed();
}

QString AboutPage::title() const { return helpText(l10n(), HelpText::about); }
QString AboutPage::backLabel() const { return helpText(l10n(), HelpText::back); }
QString AboutPage::tagline() const { return helpText(l10n(), HelpText::tagline); }

// Package information counts only once the feed has settled; before that, an empty optional is
// passed on, the same as when there is no feed. The isolate keeps the version's digits and dots in
// order within right-to-left text.
QString AboutPage::versionText() const
{
    const std::optional<PackageInfo> info =
        package_ && package_->settled() ? package_->latest() : std::optional<PackageInfo>();
    return isolateLtr(aboutVersionText(l10n(), info));
}

QString AboutPage::versionLabel() const { return helpText(l10n(), HelpText::versionLabel); }
QString AboutPage::platformLabel() const { return helpText(l10n(), HelpText::platformLabel); }

QString AboutPage::platformText() const
{
    // A negative value means start() has not stored a platform yet, so the current one is asked
    // for directly.
    return aboutPlatformText(l10n(), platform_ < 0 ? currentPlatform() : DevicePlatform(platform_));
}

QString AboutPage::deviceTypeLabel() const { return helpText(l10n(), HelpText::deviceTypeLabel); }

QString AboutPage::deviceTypeText() const
{
    // Until start() has run, the value is -1 and the page describes a desktop.
    return aboutDeviceTypeText(l10n(), formFactor_ < 0 ? FormFactor::desktop : FormFactor(formFactor_));
}

QString AboutPage::licenceLine() const { return helpText(l10n(), HelpText::licenceLine); }

// The position in this list is the index openLink() expects, so rows must not be filtered or
// sorted here alone.
QVariantList AboutPage::links() const
{
    QVariantList out;
    bool first = true;
    for (const AboutLinkRow &row : kAboutLinks) {
        out.append(QVariant::fromValue(AboutLinkView{QString::fromLatin1(row.key), helpText(l10n(), row.label),
                                                     QString::fromLatin1(row.icon), first}));
        first = false;
    }
    return out;
}

// These three take their answers from the same aboutColumns() rule, so the choice of layout and
// the widths stay in step. This one passes no gap and relies on the default.
bool AboutPage::sideBySide(qreal width) const { return aboutColumns(width).sideBySide; }
qreal AboutPage::startColumnWidth(qreal width, qreal gap) const { return aboutColumns(width, gap).startWidth; }
qreal AboutPage::endColumnWidth(qreal width, qreal gap) const { return aboutColumns(width, gap).endWidth; }

// With five rows, 0 to 4 are valid: 3 picks the release notes and pushes "/about/whats-new", while
// -1 or 5 does nothing. The bounds check must come before the table is indexed.
void AboutPage::openLink(int index)
{
    if (index < 0 || index >= int(std::size(kAboutLinks)))
        return;
    switch (kAboutLinks[index].action) {
    case AboutLinkAction::licences: pushHelpLocation(container(), QStringLiteral("/about/licenses")); break;
    case AboutLinkAction::privacy:
        pushHelpLocation(container(), buildLocation(QStringLiteral("/about/legal/privacy")));
        break;
    case AboutLinkAction::terms:
        pushHelpLocation(container(), buildLocation(QStringLiteral("/about/legal/terms")));
        break;
    case AboutLinkAction::whatsNew: pushHelpLocation(container(), QStringLiteral("/about/whats-new")); break;
    // The check goes on after this returns, so it gets a token to ask whether the page still
    // exists. Without a container nothing starts.
    case AboutLinkAction::checkForUpdates:
        if (ProviderContainer *c = container())
            checkForUpdatesFromAbout(*c, l10n(),
                                     [alive = scope().token()] { return alive.alive(); }); // runs on by itself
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

// Row order is card order. Titles and texts are kept as HelpText values, which features() turns
// into strings in the current language.
const WhatsNewRow kWhatsNew[] = {
    {"playlistCheck", Theme::coral(), HelpText::featurePlaylistsTitle, HelpText::featurePlaylistsText},
    {"eventNote", Theme::violet(), HelpText::featureGuideTitle, HelpText::featureGuideText},
    {"devices", Theme::blue(), HelpText::featureScreensTitle, HelpText::featureScreensText},
    {"translate", Theme::green(), HelpText::featureLanguagesTitle, HelpText::featureLanguagesText},
};

} // namespace

QString WhatsNewPage::backLabel() const { return helpText(l10n(), HelpText::back); }

QString WhatsNewPage::heading() const
{
    // The number is a literal, independent of the package version shown on the About page. It is
    // isolated so that it reads left to right inside a right-to-left heading.
    return helpText(l10n(), HelpText::whatsNewHeading, isolateLtr(QStringLiteral("1.0")));
}

QString WhatsNewPage::subtitle() const { return helpText(l10n(), HelpText::whatsNewLine); }

QVariantList WhatsNewPage::features() const
{
    QVariantList out;
    for (const WhatsNewRow &row : kWhatsNew)
        out.append(QVariant::fromValue(WhatsNewFeatureView{QString::fromLatin1(row.icon), row.color,
                                                           helpText(l10n(), row.title), helpText(l10n(), row.text)}));
    return out;
}

} // namespace torvel
