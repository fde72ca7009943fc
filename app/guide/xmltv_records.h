#pragma once
// Records that the guide reader hands to the import run and the matcher, and
// the text rules that every guide channel id and optional guide text follows.
//
//   XmltvChannel ch({.id = u" BBC1.uk "_s, .displayNames = {...}});
//   ch->id;                      // "bbc1.uk"
//   normaliseGuideId(u"  "_s);   // none

#include "data/value_support.h"

#include <QList>
#include <QString>
#include <QStringView>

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

} // namespace torvel
