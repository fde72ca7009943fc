#pragma once
// Name folding shared by the catalog, search and guide matching: a lower-case
// form without accents, Arabic marks and letter variants, and the guide
// matching key built on it. Neither ever fails.

#include <QString>
#include <QStringView>

namespace torvel {

// Lower-cases, then maps code unit by code unit: combining marks U+0300 to
// U+036F, tatweel, the Arabic harakat U+064B to U+0652 and the other Arabic
// non-spacing marks (U+0610 to U+061A, U+0653 to U+065F, the superscript alef
// U+0670, U+06D6 to U+06ED) are dropped; Latin
// letters with diacritics become plain letters (ß → ss, æ → ae, œ → oe,
// þ → th, ĳ → ij); Arabic alef forms become ا, ى becomes ي, ة becomes ه;
// Arabic-Indic and Persian digits become 0 to 9.
QString foldName(QStringView text);

// The guide matching key of a channel or guide-channel name: folded, bracketed
// groups removed, a short leading language code removed, quality words
// removed, then only letters and digits kept. An empty name gives "".
// Also the name part of the M3U reader's "t:" and "g:" item keys. Both are
// hand-written scanners: they run for every entry of large playlists.
QString epgNameKey(QStringView name);

// The guide channel id that guide records, links and the channels' guide ids
// are compared by: trimmed of Unicode white space (U+FEFF included) and
// lower-cased; empty text stays empty.
QString normalizedXmlId(const QString &xmlId);

} // namespace torvel
