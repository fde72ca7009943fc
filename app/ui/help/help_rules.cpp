/*
 * Pure helpers behind the help area's pages: they turn enum values and build settings into
 * localized labels or checked links, and widths, offsets and keys into column sizes and scroll
 * targets. Nothing here moves a view or focus; the scroll helpers return a decision for the caller
 * to carry out, and both clamp their offsets through the same function. The support links pass one
 * way: each build setting is trimmed, checked for its kind, and then either listed or logged and
 * dropped. Besides the provider object, the functions keep no state between calls, so they can be
 * called in any order.
 */
#include "ui/help/help_rules.h"

#include "frame/log.h"
#include "frame/uri.h"
#include "ui/help/help_texts.h"

#include "package_build_info.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>

namespace torvel {

QString aboutVersionText(const AppLocalizations &l10n, const std::optional<PackageInfo> &package)
{
    // The empty optional has to be tested first, as the rest of the condition and the return below
    // dereference it. Package information with an empty version counts as none.
    if (!package || package->version.isEmpty())
        return helpText(l10n, HelpText::unknown);
    return versionLabelOf(*package);
}

QString aboutPlatformText(const AppLocalizations &l10n, DevicePlatform platform)
{
    // Every case returns, so a value without a case of its own reaches the line after the switch
    // and reads as the "other" platform.
    switch (platform) {
    case DevicePlatform::linux_: return helpText(l10n, HelpText::platformLinux);
    case DevicePlatform::android: return helpText(l10n, HelpText::platformAndroid);
    case DevicePlatform::windows: return helpText(l10n, HelpText::platformWindows);
    }
    return helpText(l10n, HelpText::platformOther);
}

QString aboutDeviceTypeText(const AppLocalizations &l10n, FormFactor formFactor)
{
    // A form factor without a case falls through to the desktop text, so the label is never empty
    // for lack of a case.
    switch (formFactor) {
    case FormFactor::tv: return helpText(l10n, HelpText::deviceTv);
    case FormFactor::phone: return helpText(l10n, HelpText::devicePhone);
    case FormFactor::desktop: return helpText(l10n, HelpText::deviceDesktop);
    }
    return helpText(l10n, HelpText::deviceDesktop);
}

AboutColumns aboutColumns(qreal width, qreal gap)
{
    const qreal whole = std::max<qreal>(width, 0);
    if (whole < aboutTwoColumnWidth)
        return {false, whole, whole};
    // The gap is taken off before the split, so both columns and the gap together fill the width:
    // 924 with a gap of 24 leaves 900, split into 500 and 400. A gap wider than the whole gives
    // two columns of 0 instead of negative widths.
    const qreal shared = std::max<qreal>(whole - gap, 0);
    return {true, shared * 5 / 9, shared * 4 / 9};
}

// legal pages

namespace {

qreal clampedLegalOffset(qreal offset, LegalScrollRange range)
{
    // std::clamp is undefined when its upper bound lies below the lower one, so the upper bound is
    // raised to at least `min`. A range with `max` below `min` thus yields `min`.
    return std::clamp(offset, range.min, std::max(range.min, range.max));
}

} // namespace

LegalScrollStep legalScrollStep(qreal view, qreal offset, std::optional<qreal> target, qreal cardTop, qreal cardHeight,
                                int key, bool first, LegalScrollRange range)
{
    // Presses during a running animation add up from where it will end, not from the offset it
    // happens to be passing.
    const qreal from = target.value_or(offset);
    // Moves the card to where it will stand once the animation ends. With offset 100, target 300
    // and `cardTop` 50, the top is judged at -150; using the present top would count the remaining
    // 200 twice.
    const qreal top = cardTop - (from - offset);
    const qreal bottom = top + cardHeight;
    const qreal most = legalScrollPageShare * view;
    std::optional<qreal> wanted;
    // The step is what is still hidden plus the edge room, capped by the page share. For a view of
    // 1000, `from` 300 and a bottom at 1250, the limit is 976, so 274 is missing, less than the
    // cap of 600, and the target is 574. Up mirrors this: a top at -150 needs 174 and leads to
    // 126.
    if (key == Qt::Key_Down && bottom > view - legalScrollEdgeRoom)
        wanted = from + std::min(most, bottom - (view - legalScrollEdgeRoom));
    else if (key == Qt::Key_Up && top < legalScrollEdgeRoom)
        wanted = from - std::min(most, legalScrollEdgeRoom - top);
    if (wanted) {
        const qreal to = clampedLegalOffset(*wanted, range);
        // Compares the clamped target, not the wanted one: at the end of the range the step can
        // shrink to nothing, and taking the key then would hold the focus on the card without any
        // visible movement.
        if (std::abs(to - from) < 1)
            return {LegalScrollKind::pass, 0};
        return {LegalScrollKind::scrollTo, to};
    }
    if (first && key == Qt::Key_Up)
        return {LegalScrollKind::focusUpThenTop, 0};
    return {LegalScrollKind::pass, 0};
}

qreal legalRevealOffset(qreal view, qreal offset, qreal cardTop, qreal cardHeight, LegalScrollRange range)
{
    // `offset + cardTop` is the card's place in page coordinates, and `at` is the distance left
    // above it. With a view of 1000, offset 200 and `cardTop` 900, a card 300 tall gives 1000,
    // while one of 1000 or taller gives 1100, before clamping.
    const qreal at = cardHeight >= view ? 0 : 0.1 * view;
    return clampedLegalOffset(offset + cardTop - at, range);
}

// help page

HelpColumns helpColumns(qreal width)
{
    // An infinite or NaN width becomes 0 and so ends in the single-column result, keeping such
    // values out of the arithmetic below.
    const qreal whole = std::isfinite(width) ? std::max<qreal>(width, 0) : 0;
    if (whole < helpTwoColumnWidth)
        return {false, whole, whole};
    // No guard against a negative result is needed here, since the width is at least 840 and the
    // gap is 24. A width of 904 leaves 880, split into 400 and 480.
    const qreal shared = whole - helpColumnGap;
    return {true, shared * 5 / 11, shared * 6 / 11};
}

// contact card

namespace {

// Blanks and control characters, which no link of a code may hold.
bool supportTextHasBlank(const QString &text)
{
    // isSpace() does not cover format characters such as the zero-width space or the direction
    // marks, which are invisible in a setting yet would become part of the link; hence the
    // category tests.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

bool supportHttpsAddress(const QString &text)
{
    // Tested on the raw text before parsing, because a URL parser may encode or drop such
    // characters and the parsed result would no longer show them.
    if (supportTextHasBlank(text))
        return false;
    const std::optional<QUrl> url = parseHttpUrl(text);
    // The scheme is compared again because plain http has to be refused too. A user name or
    // password before the host also rules the address out.
    return url && url->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && url->userInfo().isEmpty();
}

bool supportEmailAddress(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    // `at <= 0` covers both a missing "@" (-1) and one with nothing before it (0). The other two
    // tests refuse an "@" at the end and a second one, so "a@b" passes while "a@" and "a@b@c" do
    // not.
    if (at <= 0 || at == text.size() - 1 || text.indexOf(u'@', at + 1) >= 0)
        return false;
    // In a "mailto:" link "?" starts header fields such as a subject and "#" a fragment, so either
    // one would make the code carry more than the bare address.
    return !supportTextHasBlank(text) && !text.contains(u'?') && !text.contains(u'#');
}

} // namespace

SupportLinks supportLinksFrom(const QString &site, const QString &chat, const QString &email)
{
    // The push order below is the order of the result. The trimmed text is both what is checked
    // and what is stored, so blanks around a setting do no harm, and a setting of blanks alone is
    // skipped without a log line. The log lines name the setting but leave out its value.
    SupportLinks links;
    const QString siteText = site.trimmed();
    if (supportHttpsAddress(siteText))
        links.push_back({QStringLiteral("Support website"), siteText, SupportChannel::website});
    else if (!siteText.isEmpty())
        logLine(QStringLiteral("contact card: the support website is not an https address; left out"));
    const QString chatText = chat.trimmed();
    if (supportHttpsAddress(chatText))
        links.push_back({QStringLiteral("Support chat on WhatsApp"), chatText, SupportChannel::whatsapp});
    else if (!chatText.isEmpty())
        logLine(QStringLiteral("contact card: the support chat link is not an https address; left out"));
    const QString emailText = email.trimmed();
    if (supportEmailAddress(emailText))
        links.push_back(
            {QStringLiteral("Support e-mail"), QStringLiteral("mailto:") + emailText, SupportChannel::email});
    else if (!emailText.isEmpty())
        logLine(QStringLiteral("contact card: the support e-mail is not an e-mail address; left out"));
    return links;
}

const Provider<SupportLinks> &supportLinksProvider()
{
    // A function-local static is built on the first call, and later calls return a reference to
    // that same object, so it does not depend on the initialization order of globals in other
    // source files.
    static const Provider<SupportLinks> p("supportLinksProvider", [](ProviderRef &) {
        return std::make_shared<SupportLinks>(supportLinksFrom(QString::fromUtf8(build::supportWebsite),
                                                               QString::fromUtf8(build::supportWhatsapp),
                                                               QString::fromUtf8(build::supportEmail)));
    });
    return p;
}

QString supportChannelLabel(const AppLocalizations &l10n, SupportChannel channel)
{
    switch (channel) {
    case SupportChannel::whatsapp: return helpText(l10n, HelpText::channelWhatsapp);
    case SupportChannel::email: return helpText(l10n, HelpText::channelEmail);
    // The website case leaves the switch to share the return below with any value that has no
    // case.
    case SupportChannel::website: break;
    }
    return helpText(l10n, HelpText::channelWebsite);
}

QString supportAddressLabel(const QString &address)
{
    QStringView rest(address);
    // Only one prefix is taken off: the break ends the search at the first match, so a second
    // prefix inside the address stays visible.
    for (const QLatin1String prefix : {QLatin1String("https://"), QLatin1String("http://"), QLatin1String("mailto:")}) {
        if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
            rest = rest.mid(prefix.size());
            break;
        }
    }
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest.isEmpty() ? address : rest.toString();
}

ContactTileLayout contactTileLayout(qreal width, int count)
{
    constexpr qreal unbounded = 200;
    const qreal w = std::isfinite(width) ? std::max<qreal>(width, 0) : unbounded;
    // n tiles need 200n + 16(n - 1), which is 216n - 16, so one gap is added to the width before
    // dividing by 216. A width of 416 gives exactly 2, while 415 still gives 1.
    const int fitting = int(std::floor((w + contactTileGap) / (200 + contactTileGap)));
    // The lower bound of 1 also holds for a `count` of 0 and keeps the division below from
    // dividing by zero.
    const int columns = std::max(1, std::min(fitting, count));
    // Tiles grow to use up the width: 640 with three tiles leaves 608 after two gaps, about 202.7
    // each. The code would then be about 170.7 and is capped at 168. In a width of 20 the padding
    // exceeds the tile, and the clamp gives a code of 0 instead of -12.
    const qreal tile = std::max<qreal>(0, (w - (columns - 1) * contactTileGap) / columns);
    const qreal qr = std::clamp<qreal>(tile - 2 * contactTilePadding, 0, contactQrMaxSize);
    return {columns, tile, qr};
}

} // namespace torvel
