#pragma once
// The help area's rules: the About page's texts of the version, the
// platform and the device type, and its columns by width; the legal pages'
// scrolling by arrow and on focus.

#include "frame/device_profile.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "frame/package_info.h"
#include "frame/provider_container.h"

#include <QString>

#include <optional>
#include <vector>

namespace torvel {

// The version label of the package information, "Unknown" without one; not
// yet isolated.
QString aboutVersionText(const AppLocalizations &l10n, const std::optional<PackageInfo> &package);
// "Linux", "Android", "Windows".
QString aboutPlatformText(const AppLocalizations &l10n, DevicePlatform platform);
// "TV", "Phone or tablet", "Desktop".
QString aboutDeviceTypeText(const AppLocalizations &l10n, FormFactor formFactor);

// The About page's columns: from 760 wide two side by side, the start one
// five ninths and the end one four ninths of what is left beside `gap`;
// below, one column of the whole width (both widths are the width then).
struct AboutColumns {
    bool sideBySide = false;
    qreal startWidth = 0;
    qreal endWidth = 0;

    bool operator==(const AboutColumns &) const = default;
};
inline constexpr qreal aboutTwoColumnWidth = 760;
AboutColumns aboutColumns(qreal width, qreal gap = 0);

// legal pages
// How an arrow on a focused section card of a legal page scrolls. Offsets
// are the page's scroll offset; `cardTop` is the card's top in the visible
// area now, `target` the offset a running scroll animation heads for (none
// when none runs), `range` the offsets the page may take.
struct LegalScrollRange {
    qreal min = 0;
    qreal max = 0;
};
enum class LegalScrollKind {
    scrollTo,       // scroll to `offset` and take the key
    focusUpThenTop, // move the focus up, then scroll to the top when it moved
    pass,           // leave the key to the focus traversal
};
struct LegalScrollStep {
    LegalScrollKind kind = LegalScrollKind::pass;
    qreal offset = 0;

    bool operator==(const LegalScrollStep &) const = default;
};
// Room kept between a long card's edge and the visible area's edge.
inline constexpr qreal legalScrollEdgeRoom = 24;
// The most one press scrolls, as a share of the visible height.
inline constexpr qreal legalScrollPageShare = 0.6;
// Down (Qt::Key_Down) scrolls a card whose bottom lies beyond the visible
// area, Up (Qt::Key_Up) one whose top lies above it, by at most 0.6 of the
// visible height and from where a running animation will end; a step of
// less than a pixel, any other key and a card already in view pass, except
// Up on the first card, which moves the focus up.
LegalScrollStep legalScrollStep(qreal view, qreal offset, std::optional<qreal> target, qreal cardTop, qreal cardHeight,
                                int key, bool first, LegalScrollRange range);
// The offset that shows a newly focused card with its top at a tenth of the
// visible height, or at the very top when the card is at least as tall as
// the visible area.
qreal legalRevealOffset(qreal view, qreal offset, qreal cardTop, qreal cardHeight, LegalScrollRange range);

// help page
// The help page's body: from 840 wide two columns 24 apart, the start one
// five elevenths and the end one six elevenths of what is left; below, one
// column of the whole width (both widths are the width then).
struct HelpColumns {
    bool twoColumns = false;
    qreal startWidth = 0;
    qreal endWidth = 0;

    bool operator==(const HelpColumns &) const = default;
};
inline constexpr qreal helpTwoColumnWidth = 840;
inline constexpr qreal helpColumnGap = 24;
HelpColumns helpColumns(qreal width);

// contact card
// The ways to reach support, each shown as a QR code for a phone to scan.
// Its text names a tile's key.
enum class SupportChannel { website, whatsapp, email };
TORVEL_ENUM_TABLE(SupportChannel, {website, u"website"}, {whatsapp, u"whatsapp"}, {email, u"email"});
struct SupportLink {
    QString label;   // the link's English name, never shown
    QString address; // what its code carries
    SupportChannel channel = SupportChannel::website;

    bool operator==(const SupportLink &) const = default;
};
using SupportLinks = std::vector<SupportLink>;

// The support links of the given build settings, in this order: the website
// and the chat link (https addresses with a host, without user information
// or blanks), then the e-mail address (one "@" with text on both sides, no
// blanks, "?" or "#"), carried as a "mailto:" link. An empty value is left
// out; an invalid one too, with a log line naming the setting.
SupportLinks supportLinksFrom(const QString &site, const QString &chat, const QString &email);
// Container entry: the support links this build was made with.
const Provider<SupportLinks> &supportLinksProvider();

// "Website", "WhatsApp" (in every language), "Email".
QString supportChannelLabel(const AppLocalizations &l10n, SupportChannel channel);
// The address as shown under its code: without the first "https://",
// "http://" or "mailto:" it begins with (in any case) and without trailing
// "/"; the whole address when nothing would be left. Not yet isolated.
QString supportAddressLabel(const QString &address);

// The tiles of the contact card in `width` (an unbounded or invalid width
// counts as 200): as many columns of at least 200 with 16 between them as
// fit, at most `count` and at least one; the tile width shares the width;
// the code is the tile width less 32, at most 168.
struct ContactTileLayout {
    int columns = 1;
    qreal tileWidth = 0;
    qreal qrSize = 0;

    bool operator==(const ContactTileLayout &) const = default;
};
inline constexpr qreal contactTileGap = 16;
inline constexpr qreal contactTilePadding = 16;
inline constexpr qreal contactQrMaxSize = 168;
ContactTileLayout contactTileLayout(qreal width, int count);

} // namespace torvel
