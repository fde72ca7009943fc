/*
 * Reads XMLTV channel and programme elements into compact records and turns the gathered
 * programmes into a sorted result that is read in chunks. For a programme, readProgrammeElement
 * finds its channel, asks hold for a place, reads the children only if it got one, appends the
 * texts to the channel's buffer and calls keep. finishProgrammes then empties the collector: it
 * fills in missing stops, drops overlapped programmes and cuts to the time window. Texts stay
 * packed as UTF-8 until chunk decodes them. Going over a limit on channels, programmes or text
 * bytes throws XmltvTooLarge.
 */
#include "guide/xmltv_elements.h"

#include "guide/xmltv_text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace torvel {

namespace {

using namespace std::chrono_literals;

// ---- compact texts ---------------------------------------------------------

quint64 readVarint(const char *&p)
{
    // Seven bits a byte, lowest group first, and a set top bit means that another byte follows: C9
    // 01 gives 0x49 + (1 << 7) = 201. The loop ends only at a byte with a clear top bit, so p must
    // stand on a number written by appendText; it is left just after it.
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = uchar(*p++);
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

void appendUtf8(std::string &out, QStringView s)
{
    const qsizetype n = s.size();
    const char16_t *d = s.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype ascii = i;
        while (ascii < n && d[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            const size_t at = out.size();
            out.resize(at + size_t(ascii - i));
            for (qsizetype k = i; k < ascii; ++k)
                out[at + size_t(k - i)] = char(d[k]);
            i = ascii;
            if (i == n)
                break;
        }
        // The ASCII run ended here, so this unit is at least 0x80. A surrogate pair becomes one
        // code point and uses up both units; a lone surrogate becomes U+FFFD, which keeps the
        // output valid UTF-8.
        char32_t c = d[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), d[++i]);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // The branches write all bytes but the last, which is shared below: U+00E9 gives C3 here
        // and A9 there, U+20AC gives E2 82 and then AC.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        if (c >= 0x80)
            out += char(0x80 | (c & 0x3F));
    }
}

void appendText(std::string &out, const std::optional<QStringView> &text)
{
    // An absent text is the single byte 0. A present one is its byte length plus one, then its
    // bytes, so an empty text (1) stays distinct from an absent one.
    if (!text) {
        out += char(0);
        return;
    }
    // The length goes first: one byte is kept for it, more are made room for
    // when the text turns out longer.
    const size_t at = out.size();
    out += char(0);
    appendUtf8(out, *text);
    const size_t length = out.size() - at - 1;
    char prefix[10];
    size_t prefixLength = 0;
    // Up to 126 bytes of text fit the one byte kept. For 200 bytes v is 201, which gives C9 01, so
    // the text is moved up by one byte before the prefix is written over the gap.
    for (quint64 v = length + 1;; v >>= 7) {
        prefix[prefixLength++] = char(v >= 0x80 ? (v & 0x7F) | 0x80 : v);
        if (v < 0x80)
            break;
    }
    if (prefixLength > 1)
        out.insert(at + 1, prefixLength - 1, char(0));
    std::memcpy(out.data() + at, prefix, prefixLength);
}

std::optional<QString> readText(const char *&p)
{
    const quint64 v = readVarint(p);
    if (v == 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(p, qsizetype(v - 1));
    p += v - 1;
    return text;
}

// The texts stored for one pending programme, and the bytes they take.
constexpr int kStoredTexts = 6;

size_t storedTextsSize(const std::string &texts, qint64 offset)
{
    // Steps from length to length without decoding. kStoredTexts must equal the number of texts
    // storeTexts writes, or the size would end inside this programme's texts or run into what
    // follows them.
    const char *start = texts.data() + offset;
    const char *p = start;
    for (int i = 0; i < kStoredTexts; ++i) {
        if (const quint64 v = readVarint(p))
            p += v - 1;
    }
    return size_t(p - start);
}

// The texts of the held programmes only, in their order.
void compactTexts(PendingChannel &channel)
{
    std::string kept;
    // Dead bytes are exactly those of replaced programmes, so the difference is the final size.
    kept.reserve(channel.texts.size() - size_t(channel.deadTextBytes));
    for (PendingProgramme &p : channel.programmes) {
        // Measured at the old offset in the old buffer, so it has to come before p.texts is
        // pointed at the new one.
        const size_t size = storedTextsSize(channel.texts, p.texts);
        const qint64 at = qint64(kept.size());
        kept.append(channel.texts, size_t(p.texts), size);
        p.texts = at;
    }
    channel.texts = std::move(kept);
    channel.deadTextBytes = 0;
}

// The stored order of the texts of a pending programme.
struct ProgrammeTexts {
    QString title;
    std::optional<QString> subTitle, descr, category, icon, catchupId;
};

// The same as read, pointing into the element's buffers.
struct ProgrammeTextViews {
    std::optional<QStringView> title, subTitle, descr, category, icon, catchupId;
};

void storeTexts(std::string &out, const ProgrammeTextViews &t)
{
    // The order is the format: nothing in the buffer names a text. A change here needs the same
    // change in loadTexts and in kStoredTexts.
    appendText(out, t.title);
    appendText(out, t.subTitle);
    appendText(out, t.descr);
    appendText(out, t.category);
    appendText(out, t.icon);
    appendText(out, t.catchupId);
}

ProgrammeTexts loadTexts(const char *p)
{
    ProgrammeTexts t;
    t.title = readText(p).value_or(QString());
    t.subTitle = readText(p);
    t.descr = readText(p);
    t.category = readText(p);
    t.icon = readText(p);
    t.catchupId = readText(p);
    return t;
}

// ---- element readers -------------------------------------------------------

std::optional<QStringView> cleanLimited(const XmlEvents &events, QStringView text)
{
    std::optional<QStringView> t = cleanGuideText(text, events.arena());
    if (t)
        t = limitUtf8Bytes(*t);
    return t;
}

std::optional<QStringView> iconOf(const XmlEvents &events, const XmlEvent &start)
{
    const std::optional<QStringView> src = attributeByLocalName(events, start, u"src");
    if (!src)
        return std::nullopt;
    const QStringView t = trimGuideSpace(*src);
    return t.isEmpty() ? std::nullopt : std::optional<QStringView>(t);
}

std::optional<QString> owned(const std::optional<QStringView> &v)
{
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

using LangTexts = QVarLengthArray<LangTextView, 4>;

std::optional<QStringView> pickLimited(const LangTexts &pairs, QStringView lang)
{
    // Only the chosen text is cut to the byte limit; the others are dropped anyway.
    std::optional<QStringView> t =
        pickViewByLanguage(std::span<const LangTextView>(pairs.data(), size_t(pairs.size())), lang);
    if (t)
        t = limitUtf8Bytes(*t);
    return t;
}

// Minus one stands for no number, and fromStored reads any negative value back as none.
qint32 orNone(const std::optional<qint64> &v) { return v ? qint32(*v) : -1; }
std::optional<qint64> fromStored(qint32 v) { return v >= 0 ? std::optional<qint64>(v) : std::nullopt; }

// What the children of a programme give.
struct ProgrammeChildren {
    LangTexts titles, subTitles, descs;
    std::optional<QStringView> category, icon;
    std::optional<EpisodeNumber> xmltvNs, onscreen;
};

// "xmltv_ns" or "onscreen", trimmed, in any case.
bool isSystem(QStringView written, QLatin1StringView system)
{
    const QStringView t = trimGuideSpace(written);
    if (t.size() == system.size() && t.compare(system, Qt::CaseInsensitive) == 0)
        return true;
    return t.size() != system.size() ? false : t.toString().toLower() == system;
}

void readEpisodeNum(ProgrammeChildren &out, const XmlEvents &events, const XmltvChildElement &child)
{
    const std::optional<QStringView> system = attributeByLocalName(events, *child.start, u"system");
    if (!system)
        return;
    // The first usable number of each system wins. An element that yields no number leaves its
    // slot open for a later one of the same system.
    if (!out.xmltvNs && isSystem(*system, QLatin1StringView("xmltv_ns"))) {
        const EpisodeNumber n = parseXmltvNs(child.text);
        if (n.any())
            out.xmltvNs = n;
    } else if (!out.onscreen && isSystem(*system, QLatin1StringView("onscreen"))) {
        const EpisodeNumber n = parseOnscreen(child.text);
        if (n.any())
            out.onscreen = n;
    }
}

ProgrammeChildren readProgrammeChildren(const XmlEvents &events)
{
    ProgrammeChildren out;
    for (const XmltvChildElement &child : collectChildTexts(events)) {
        const QStringView name = localName(child.start->name);
        // Titles, sub-titles and descriptions are all gathered with their language, because the
        // choice among them needs the whole set. Category and icon take the first usable value, so
        // a blank one does not block the next.
        const auto pair = [&] {
            return LangTextView{attributeByLocalName(events, *child.start, u"lang"),
                                cleanGuideText(child.text, events.arena())};
        };
        if (name == u"title") {
            out.titles.append(pair());
        } else if (name == u"sub-title") {
            out.subTitles.append(pair());
        } else if (name == u"desc") {
            out.descs.append(pair());
        } else if (name == u"category") {
            if (!out.category)
                out.category = cleanLimited(events, child.text);
        } else if (name == u"icon") {
            if (!out.icon)
                out.icon = iconOf(events, *child.start);
        } else if (name == u"episode-num") {
            readEpisodeNum(out, events, child);
        }
    }
    return out;
}

} // namespace

// ---- errors and collectors ---------------------------------------------------

XmltvTooLarge::XmltvTooLarge(XmltvTooLargeKind kind)
    : std::runtime_error((QStringLiteral("XmltvTooLarge(") + enumText(kind) + QLatin1Char(')')).toStdString()),
      kind_(kind)
{}

QString XmltvTooLarge::toString() const { return QString::fromUtf8(what()); }

void ChannelCollector::add(XmltvChannel channel)
{
    // The channel that would go over the limit throws before anything changes. Its id is noted
    // before the move, while the channel still holds it.
    if (channels_.size() >= limit_)
        throw XmltvTooLarge(XmltvTooLargeKind::channels);
    ids_.insert(channel->id);
    channels_.append(std::move(channel));
}

XmltvProgrammeFilter::XmltvProgrammeFilter(Data d) : d_(std::move(d))
{
    // The ids are brought to the same normalised form that channelFor uses for its keys; those
    // that normalise to nothing are left out.
    QStringList ids;
    for (const QString &id : d_.allowedIds) {
        if (std::optional<QString> n = normaliseGuideId(id))
            ids.append(*n);
    }
    d_.allowedIds = ids;
}

XmltvKeptWindow keptWindowOf(const XmltvProgrammeFilter &filter)
{
    // The past is held to between 1 and 7 days, so a setting of 0 counts as 1 and 30 as 7; the
    // future is a fixed 7 days. The result is in microseconds.
    const qint64 pastDays = std::clamp<qint64>(filter->pastDays, 1, 7);
    constexpr qint64 kDay = 86400LL * 1000000;
    const qint64 now = storedMicros(filter->now);
    return {now - pastDays * kDay, now + 7 * kDay};
}

// The initialisers read the member filter_, since the parameter has been moved from by then.
// Members are set up in the order of their declaration, so filter_ must be declared before
// allowed_ and window_.
ProgrammeCollector::ProgrammeCollector(XmltvProgrammeFilter filter, qsizetype limit, qint64 textLimit)
    : filter_(std::move(filter)), allowed_(filter_->allowedIds.begin(), filter_->allowedIds.end()), limit_(limit),
      textLimit_(textLimit), window_(keptWindowOf(filter_))
{}

// Decides from the times alone whether a programme needs its texts. The answer is its place in
// channel.programmes: an existing index means replace, the current size means append, and none
// means that its texts are not wanted. A new place is counted in held_ at once, so keep must
// follow with the same place before the next call.
std::optional<size_t> ProgrammeCollector::hold(PendingChannel &channel, const PendingProgramme &p)
{
    // Finishing sorts by (start, seq), and seq grows with every programme
    // read. A programme ending before the window is pushed there and nothing
    // sorted before it survives it into the window: only the last such one
    // counts, and whatever starts before it can be let go.
    if (p.hasStop && p.start < p.stop && p.stop <= window_.start) {
        // On equal starts the later one read takes over, as it also sorts later when finishing.
        if (!channel.endedBefore || p.start >= channel.endedBefore->start)
            channel.endedBefore = p;
        return std::nullopt;
    }
    // With a window from 12:00 and 10:00-11:00 already seen, 09:00-13:00 is let go here: finishing
    // would drop it, as it runs past 10:00. An equal start goes on, since the later one read may
    // win.
    if (channel.endedBefore && p.start < channel.endedBefore->start)
        return std::nullopt;
    // After the window, only the first start gives a programme inside it its
    // missing stop, and only the first one of some length cuts one short.
    if (p.start >= window_.end) {
        if (!channel.firstAfter || p.start < channel.firstAfter->start)
            channel.firstAfter = p;
        // Finishing skips empty programmes before it looks for overlaps, so an empty one can
        // supply a missing stop but cannot cut another short. That is why the two are kept apart.
        // A missing stop does not count as empty, because it is filled in later than the start.
        const bool empty = p.hasStop && p.stop <= p.start;
        if (!empty && (!channel.firstLongAfter || p.start < channel.firstLongAfter->start))
            channel.firstLongAfter = p;
        return std::nullopt;
    }
    // Of equal starts finishing keeps the later one (a later one that is
    // empty is dropped there, and the earlier one stays): only one of them is
    // held. Programmes mostly come in order, and need no look-up then.
    if (p.start <= channel.latestStart || channel.byStart) {
        // The look-up is built at the first start that is not newer than all before it; from then
        // on keep adds to it. Its values are places in programmes, which stay right because
        // entries are only appended or replaced in place until finishing.
        if (!channel.byStart) {
            channel.byStart = std::make_unique<QHash<qint64, qint32>>();
            for (size_t i = 0; i < channel.programmes.size(); ++i)
                channel.byStart->insert(channel.programmes[i].start, qint32(i));
        }
        if (const auto it = channel.byStart->constFind(p.start); it != channel.byStart->cend()) {
            if (p.hasStop && p.stop <= p.start)
                return std::nullopt;
            return size_t(it.value());
        }
    }
    // Replacing a held programme returns above, so only new places count towards the limit.
    if (held_ >= limit_)
        throw XmltvTooLarge(XmltvTooLargeKind::programmes);
    ++held_;
    return channel.programmes.size();
}

void ProgrammeCollector::keep(PendingChannel &channel, size_t place, const PendingProgramme &p)
{
    // p.texts must be the buffer's size from just before this programme's texts were appended,
    // with nothing added since; the difference is then what they take.
    const qint64 added = qint64(channel.texts.size()) - p.texts;
    if (place < channel.programmes.size()) {
        // The old texts are measured before the record that points to them is overwritten. They
        // stay in the buffer as dead bytes but leave the total at once, so textBytes_ counts only
        // texts in use, over all channels. A buffer is compacted when more than half of it is
        // dead, so each compaction copies less than it frees.
        const qint64 dead = qint64(storedTextsSize(channel.texts, channel.programmes[place].texts));
        channel.programmes[place] = p;
        channel.deadTextBytes += dead;
        textBytes_ -= dead;
    } else {
        channel.programmes.push_back(p);
        channel.latestStart = std::max(channel.latestStart, p.start);
        if (channel.byStart)
            channel.byStart->insert(p.start, qint32(place));
    }
    textBytes_ += added;
    if (textBytes_ > textLimit_)
        throw XmltvTooLarge(XmltvTooLargeKind::texts);
    // Memory follows what is held: replaced texts go once they outweigh the rest.
    if (channel.deadTextBytes > qint64(channel.texts.size()) / 2)
        compactTexts(channel);
}

PendingChannel *ProgrammeCollector::channelFor(QStringView written)
{
    // Neighbouring programmes of one channel skip both the normalising and the hash look-up. The
    // comparison is with the text as written; different spellings that normalise alike still end
    // up at the same channel.
    if (!last_ || written != lastWritten_) {
        const std::optional<QString> id = normaliseGuideId(written);
        if (!id)
            return nullptr;
        // A new key starts with a null pointer, filled in just below. The pointers stay valid
        // because the channels live in a deque, where push_back does not move existing elements.
        PendingChannel *&slot = byId_[*id];
        if (!slot) {
            channels_.push_back(PendingChannel{.id = *id, .programmes = {}, .texts = {}});
            slot = &channels_.back();
        }
        last_ = slot;
        lastWritten_ = written.toString();
    }
    return last_;
}

// ---- readers -------------------------------------------------------------------

void readChannelElement(ChannelCollector &collector, const XmlEvents &events)
{
    // The first channel element with an id wins: later ones are skipped whole, before their
    // children are read, even if they have names or an icon that the first lacks.
    const std::optional<QString> id = normaliseGuideId(attributeTextByLocalName(events, events.first(), u"id"));
    if (!id || collector.contains(*id))
        return;
    XmltvChannelData data;
    data.id = *id;
    for (const XmltvChildElement &child : collectChildTexts(events)) {
        const QStringView name = localName(child.start->name);
        if (name == u"display-name") {
            if (std::optional<QStringView> text = cleanLimited(events, child.text))
                data.displayNames.append(XmltvDisplayName(
                    {.text = text->toString(), .lang = attributeTextByLocalName(events, *child.start, u"lang")}));
        } else if (name == u"icon" && !data.icon) {
            data.icon = owned(iconOf(events, *child.start));
        }
    }
    collector.add(XmltvChannel(std::move(data)));
}

void readProgrammeElement(ProgrammeCollector &collector, const XmlEvents &events)
{
    const XmlEvent &start = events.first();
    const std::optional<QStringView> channelText = attributeByLocalName(events, start, u"channel");
    const std::optional<QStringView> startText = attributeByLocalName(events, start, u"start");
    // Both a readable start and a usable channel id are required; without them the element is
    // neither counted as readable nor given a sequence number.
    const std::optional<UtcMicros> startAt = startText ? parseXmltvTime(*startText) : std::nullopt;
    PendingChannel *list = channelText && startAt ? collector.channelFor(*channelText) : nullptr;
    if (!list)
        return;
    collector.readable();
    const std::optional<QStringView> stopText = attributeByLocalName(events, start, u"stop");
    // A stop that cannot be read is treated like a missing one. The 0 stored for it below means
    // nothing while hasStop is false; finishing puts the real value in.
    const std::optional<UtcMicros> stopAt = stopText ? parseXmltvTime(*stopText) : std::nullopt;
    PendingProgramme p;
    p.start = storedMicros(*startAt);
    p.hasStop = stopAt.has_value();
    p.stop = stopAt ? storedMicros(*stopAt) : 0;
    // The number is taken even if hold then declines, so it always reflects the reading order that
    // settles equal starts.
    p.seq = collector.nextSeq();
    const std::optional<size_t> place = collector.hold(*list, p);
    if (!place)
        return; // its texts are never read
    const std::optional<QStringView> catchup = attributeByLocalName(events, start, u"catchup-id");

    const ProgrammeChildren children = readProgrammeChildren(events);
    const QString &lang = collector.filter()->lang;
    ProgrammeTextViews texts;
    texts.title = pickLimited(children.titles, lang).value_or(QStringView(u""));
    texts.subTitle = pickLimited(children.subTitles, lang);
    texts.descr = pickLimited(children.descs, lang);
    texts.category = children.category;
    texts.icon = children.icon;
    if (catchup) {
        const QStringView t = trimGuideSpace(*catchup);
        if (!t.isEmpty())
            texts.catchupId = t;
    }
    // The two systems are not mixed: xmltv_ns, when usable, gives both season and episode, and
    // onscreen counts only without it.
    const EpisodeNumber number = children.xmltvNs.value_or(children.onscreen.value_or(EpisodeNumber{}));

    p.season = orNone(number.season);
    p.episode = orNone(number.episode);
    // The offset is taken before the texts are appended: it marks where they begin, and keep works
    // out their size from it. storeTexts copies the views, so nothing points into the element's
    // buffers afterwards.
    p.texts = qint64(list->texts.size());
    storeTexts(list->texts, texts);
    collector.keep(*list, *place, p);
}

// ---- finishing -----------------------------------------------------------------

namespace {

// Sorts, fills in missing stops, drops empty and overlapped programmes and
// keeps those inside [windowStart, windowEnd).
void finishChannel(PendingChannel &ch, qint64 windowStart, qint64 windowEnd)
{
    std::vector<PendingProgramme> &list = ch.programmes;
    // The stand-ins take their places; the window drops them again.
    if (ch.endedBefore)
        list.push_back(*ch.endedBefore);
    if (ch.firstAfter)
        list.push_back(*ch.firstAfter);
    // Both slots may hold the same programme; the sequence number, unique to each, keeps it from
    // being entered twice.
    if (ch.firstLongAfter && (!ch.firstAfter || ch.firstLongAfter->seq != ch.firstAfter->seq))
        list.push_back(*ch.firstLongAfter);
    // With the sequence number as second key no two entries are equal, so the order is fixed
    // although std::sort is not stable.
    std::sort(list.begin(), list.end(), [](const PendingProgramme &a, const PendingProgramme &b) {
        return a.start != b.start ? a.start < b.start : a.seq < b.seq;
    });
    constexpr qint64 kDefaultLength = 30LL * 60 * 1000000;
    // Walking back, `later` is the first start after the current start.
    std::optional<qint64> later;
    for (size_t i = list.size(); i-- > 0;) {
        PendingProgramme &p = list[i];
        // Equal starts leave `later` alone. With starts 10:00, 10:00 and 11:00 and no stops, the
        // last ends at 11:30 by the default length and both others at 11:00, rather than the first
        // at 10:00 with no length.
        if (i + 1 < list.size() && list[i + 1].start > p.start)
            later = list[i + 1].start;
        if (!p.hasStop) {
            p.stop = later.value_or(p.start + kDefaultLength);
            p.hasStop = true;
        }
    }
    std::vector<PendingProgramme> kept;
    for (const PendingProgramme &p : list) {
        // Skipped before the overlap check, so an empty programme cannot remove the one before it.
        if (p.stop <= p.start)
            continue;
        // The later start wins and the earlier programme goes whole, without being shortened: of
        // 10:00-11:00 and 10:30-11:30 only the second stays. What is kept is therefore in order
        // and free of overlaps, and checking the last entry is enough.
        while (!kept.empty() && kept.back().stop > p.start)
            kept.pop_back();
        kept.push_back(p);
    }
    std::erase_if(kept, [&](const PendingProgramme &p) { return !(p.stop > windowStart && p.start < windowEnd); });
    kept.shrink_to_fit();
    // Sorting and dropping leave the text offsets valid, since they point into ch.texts, but the
    // places in byStart no longer match; hold and keep must not be used on the channel after this.
    list = std::move(kept);
}

} // namespace

// Uses the collector up: its channels are moved into the result, so it can be finished only once.
// `complete` is handed on unchanged and does not affect the work.
XmltvProgrammeResult finishProgrammes(ProgrammeCollector &collector, bool complete)
{
    const XmltvProgrammeFilter &filter = collector.filter();
    const auto [windowStart, windowEnd] = keptWindowOf(filter);

    auto stored = std::make_shared<XmltvProgrammeResult::Stored>();
    stored->sourceId = filter->sourceId;
    stored->found = collector.foundCount();
    stored->readable = collector.readableCount();
    std::deque<PendingChannel> &channels = collector.channels();
    std::vector<PendingChannel *> order;
    for (PendingChannel &ch : channels)
        order.push_back(&ch);
    // Pointers are sorted instead of the channels themselves. The result is ordered by channel id,
    // then by start, whatever the order of the input.
    std::sort(order.begin(), order.end(), [](const PendingChannel *a, const PendingChannel *b) {
        return a->id < b->id; // by UTF-16 code units
    });
    qsizetype total = 0;
    for (PendingChannel *pending : order) {
        PendingChannel ch = std::move(*pending);
        finishChannel(ch, windowStart, windowEnd);
        if (ch.programmes.empty())
            continue;
        // Running totals: channels with 3, 0 and 2 programmes give ends of 3 and 5, as the empty
        // one is left out. An entry in ends always belongs to the channel at the same index.
        total += qsizetype(ch.programmes.size());
        stored->channels.push_back(std::move(ch));
        stored->ends.push_back(total);
    }
    return XmltvProgrammeResult(std::move(stored), complete);
}

// ---- the result ------------------------------------------------------------------

XmltvProgrammeResult::XmltvProgrammeResult() : stored_(std::make_shared<Stored>()) {}

XmltvProgrammeResult::XmltvProgrammeResult(std::shared_ptr<const Stored> stored, bool complete)
    : stored_(std::move(stored)), complete_(complete)
{}

qsizetype XmltvProgrammeResult::programmesFound() const { return stored_->found; }
qsizetype XmltvProgrammeResult::programmesReadable() const { return stored_->readable; }

qsizetype XmltvProgrammeResult::size() const { return stored_->ends.empty() ? 0 : stored_->ends.back(); }

QList<Programme> XmltvProgrammeResult::chunk(qsizetype from, qsizetype count) const
{
    QList<Programme> out;
    // A negative count is taken as 0, and a range past the end is cut to what is there. A start
    // outside the result gives an empty list.
    const qsizetype end = std::min(size(), from + std::max<qsizetype>(count, 0));
    if (from < 0 || from >= end)
        return out;
    out.reserve(end - from);
    const std::vector<qsizetype> &ends = stored_->ends;
    // Finds the first channel whose end lies beyond `from`. With ends 3 and 5, index 3 lands on
    // the second channel, whose programmes start at 3, so it is that channel's first.
    size_t c = size_t(std::upper_bound(ends.begin(), ends.end(), from) - ends.begin());
    for (qsizetype i = from; i < end; ++i) {
        while (ends[c] <= i)
            ++c;
        const PendingChannel &ch = stored_->channels[c];
        const qsizetype channelStart = c == 0 ? 0 : ends[c - 1];
        const PendingProgramme &p = ch.programmes[size_t(i - channelStart)];
        ProgrammeTexts t = loadTexts(ch.texts.data() + p.texts);
        // The texts are decoded anew at each call, so the list owns its strings and stays valid
        // without the result.
        out.append(Programme({.id = 0,
                              .sourceId = stored_->sourceId,
                              .xmlId = ch.id,
                              .gen = 0,
                              .startUtc = utcFromMicros(p.start),
                              .stopUtc = utcFromMicros(p.stop),
                              .title = std::move(t.title),
                              .subTitle = std::move(t.subTitle),
                              .descr = std::move(t.descr),
                              .category = std::move(t.category),
                              .icon = std::move(t.icon),
                              .season = fromStored(p.season),
                              .episode = fromStored(p.episode),
                              .catchupId = std::move(t.catchupId),
                              .hasArchive = std::nullopt,
                              .serverStartText = std::nullopt}));
    }
    return out;
}

} // namespace torvel
