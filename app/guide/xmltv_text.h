#pragma once
// Text rules of guide files, as hand-written scanners (they run for every
// programme of files with millions): XML references, cleaning of element
// texts, the byte limit of stored texts, language choice, XMLTV times and
// episode numbers. Digits are ASCII digits only. Nothing here fails: an
// unusable value is none.

#include "data/value_support.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <forward_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace torvel {

// Storage for texts made while one guide element is read, handed out as
// views that stay valid until the next reset. Sized for the element at the
// reset, so it allocates once per pass; a text that does not fit goes to a
// spill list instead.
class TextArena {
public:
    void reset(qsizetype capacity);
    QStringView add(QStringView text);
    // A text built from pieces: begin, append each piece, then finish.
    void begin();
    void append(QStringView piece);
    void append(char16_t c) { append(QStringView(&c, 1)); }
    QStringView finish();

private:
    std::vector<char16_t> buffer_;
    std::forward_list<QString> spill_;
    size_t from_ = 0;             // start of the text being built in buffer_
    QString *building_ = nullptr; // the text being built, once it spilled
};

inline constexpr qsizetype kGuideTextBytes = 2048; // stored UTF-8 bytes of a guide text

// Appends the text with XML references decoded: &amp; &apos; &gt; &lt; &quot;
// and &#N; / &#xH; up to U+10FFFF, one character each (U+0000 and surrogates
// become U+FFFD). Every other ampersand stays as written. Nothing declared in
// a document is ever expanded.
void appendXmlDecoded(QString &out, QStringView text);
QString decodeXmlReferences(QStringView text);
// The same into the arena; the text itself when it holds no reference.
QStringView decodeXmlReferences(QStringView text, TextArena &arena);

// UTF-8 (malformed sequences become U+FFFD), then references decoded.
QString decodeAttributeBytes(QByteArrayView bytes);

// Line breaks to LF, control characters removed (tab and LF stay), unpaired
// surrogates to U+FFFD, br tags to LF, other tags removed, trimmed; none when
// nothing is left.
std::optional<QString> cleanGuideText(QStringView text);
// The same as a view: of the text itself when only trimming was needed, else
// of the arena.
std::optional<QStringView> cleanGuideText(QStringView text, TextArena &arena);

// At most kGuideTextBytes bytes of UTF-8, cut before a character and trimmed
// at the end when cut.
QString limitUtf8Bytes(const QString &text);
QStringView limitUtf8Bytes(QStringView text);

// "en-GB", "en_US", " EN " give "en".
QString primaryLanguage(QStringView lang);

// (language, text) pairs in document order.
using LangText = std::pair<std::optional<QString>, std::optional<QString>>;
// The first text whose language has the preferred primary language, else the
// first text; none without any text.
std::optional<QString> pickByLanguage(const QList<LangText> &pairs, QStringView preferred);
struct LangTextView {
    std::optional<QStringView> lang;
    std::optional<QStringView> text;
};
std::optional<QStringView> pickViewByLanguage(std::span<const LangTextView> pairs, QStringView preferred);

// An XMLTV time: YYYYMMDD[hh[mm[ss]]] [Z|GMT|UTC|+hhmm|+hh:mm]; the instant of
// the written time minus its offset. Calendar-checked, zones at most ±14:00.
std::optional<UtcMicros> parseXmltvTime(QStringView text);
inline std::optional<UtcMicros> parseXmltvTime(const std::optional<QString> &text)
{
    return text ? parseXmltvTime(QStringView(*text)) : std::nullopt;
}

// One part of an xmltv_ns number ("4/10" → 5): 1-based, none unless 1 to 6 digits.
std::optional<qint64> parseXmltvNsPart(QStringView part);

struct EpisodeNumber {
    std::optional<qint64> season;
    std::optional<qint64> episode;
    bool any() const { return season || episode; }
};
// "season.episode.part", each 0-based with an optional "/total".
EpisodeNumber parseXmltvNs(QStringView text);
// The first "S2E7", "s2 e7", "S2.E7" in the text, as written.
EpisodeNumber parseOnscreen(QStringView text);

} // namespace torvel
