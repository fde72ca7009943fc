#pragma once
// Records that the guide reader hands to the import run and the matcher, and
// the text rules that every guide channel id and optional guide text follows.
//
//   XmltvChannel ch({.id = u" BBC1.uk "_s, .displayNames = {...}});
//   ch->id;                      // "bbc1.uk"
//   normaliseGuideId(u"  "_s);   // none

#include "data/catalog_values.h"
#include "data/value_support.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace torvel {

// ---- text rules --------------------------------------------------------------

// White space of the guide's trimming: ASCII tab to carriage return, space,
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000 and U+FEFF.
bool isGuideSpace(char16_t c);
QStringView trimGuideSpace(QStringView text);
QStringView trimGuideSpaceEnd(QStringView text);

// Trimmed; none when nothing is left or nothing was given.
std::optional<QString> trimToNull(QStringView text);
inline std::optional<QString> trimToNull(const QString &text) { return trimToNull(QStringView(text)); }
std::optional<QString> trimToNull(const std::optional<QString> &text);

// The guide channel id rule: trimmed and lower-cased (locale-independent
// Unicode mapping); none when nothing is left or nothing was given. Ids from
// the file, the database and the user always meet in this form.
std::optional<QString> normaliseGuideId(QStringView id);
inline std::optional<QString> normaliseGuideId(const QString &id) { return normaliseGuideId(QStringView(id)); }
std::optional<QString> normaliseGuideId(const std::optional<QString> &id);

// ---- records -----------------------------------------------------------------

#define TORVEL_XMLTV_DISPLAY_NAME_FIELDS(F) \
    F(QString, text)                        \
    F(std::optional<QString>, lang)
// One display name of a guide channel: cleaned text, never empty; the lang
// attribute as written.
TORVEL_VALUE_RECORD(XmltvDisplayName, TORVEL_XMLTV_DISPLAY_NAME_FIELDS)

#define TORVEL_XMLTV_CHANNEL_FIELDS(F)       \
    F(QString, id)                           \
    F(QList<XmltvDisplayName>, displayNames) \
    F(std::optional<QString>, icon)
// A guide channel as the file describes it. The id is trimmed and lower-cased
// on construction, so a channel built from stored data has the same form;
// display names keep document order.
TORVEL_VALUE_RECORD(XmltvChannel, TORVEL_XMLTV_CHANNEL_FIELDS)

#define TORVEL_XMLTV_PROGRAMME_FILTER_FIELDS(F) \
    F(UtcMicros, now)                           \
    F(QString, lang)                            \
    F(qint64, pastDays)                         \
    F(QStringList, allowedIds)                  \
    F(qint64, sourceId)
// What the programme pass keeps: the guide channels allowed (each id
// normalised on construction, unusable ones dropped), the display language
// whose titles are preferred, the window from `pastDays` before `now` (clamped
// to 1..7 where it is used) to 7 days after, and the source stamped into each
// programme.
TORVEL_VALUE_RECORD(XmltvProgrammeFilter, TORVEL_XMLTV_PROGRAMME_FILTER_FIELDS)

// The programmes of one pass, per guide channel in ascending id order and by
// start within a channel, each with a stop. They are held compactly; full
// Programme values are built a chunk at a time.
class XmltvProgrammeResult {
public:
    struct Stored;
    XmltvProgrammeResult();
    XmltvProgrammeResult(std::shared_ptr<const Stored> stored, bool complete);

    // The end tag of the document was met: the file was not cut off.
    bool complete() const { return complete_; }
    // Programme elements of wanted channels the file held, and how many of
    // them could be read (a usable channel and start); the others were left out.
    qsizetype programmesFound() const;
    qsizetype programmesReadable() const;
    qsizetype size() const;
    // Programmes [from, from + count) of the result, clipped to its size.
    QList<Programme> chunk(qsizetype from, qsizetype count) const;
    // All of them at once (small sources and tests).
    QList<Programme> programmes() const { return chunk(0, size()); }

private:
    std::shared_ptr<const Stored> stored_;
    bool complete_ = false;
};

} // namespace torvel
