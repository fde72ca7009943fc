#include "data/name_fold.h"

#include <QRegularExpression>

#include <array>

namespace torvel {

namespace {

struct Fold {
    char16_t from;
    const char *to;
};

// Latin letters with diacritics (keys are lower case: lower-casing runs first).
constexpr Fold kLatin[] = {
    {u'\u00E0', "a"}, {u'\u00E1', "a"}, {u'\u00E2', "a"}, {u'\u00E3', "a"}, {u'\u00E4', "a"}, {u'\u00E5', "a"},
    {u'\u0101', "a"}, {u'\u0103', "a"}, {u'\u0105', "a"},
    {u'\u00E7', "c"}, {u'\u0107', "c"}, {u'\u0109', "c"}, {u'\u010B', "c"}, {u'\u010D', "c"},
    {u'\u010F', "d"}, {u'\u0111', "d"}, {u'\u00F0', "d"},
    {u'\u00E8', "e"}, {u'\u00E9', "e"}, {u'\u00EA', "e"}, {u'\u00EB', "e"}, {u'\u0113', "e"}, {u'\u0115', "e"},
    {u'\u0117', "e"}, {u'\u0119', "e"}, {u'\u011B', "e"},
    {u'\u011D', "g"}, {u'\u011F', "g"}, {u'\u0121', "g"}, {u'\u0123', "g"},
    {u'\u0125', "h"}, {u'\u0127', "h"},
    {u'\u00EC', "i"}, {u'\u00ED', "i"}, {u'\u00EE', "i"}, {u'\u00EF', "i"}, {u'\u0129', "i"}, {u'\u012B', "i"},
    {u'\u012D', "i"}, {u'\u012F', "i"}, {u'\u0131', "i"},
    {u'\u0133', "ij"}, {u'\u0135', "j"}, {u'\u0137', "k"},
    {u'\u013A', "l"}, {u'\u013C', "l"}, {u'\u013E', "l"}, {u'\u0140', "l"}, {u'\u0142', "l"},
    {u'\u00F1', "n"}, {u'\u0144', "n"}, {u'\u0146', "n"}, {u'\u0148', "n"}, {u'\u0149', "n"},
    {u'\u00F2', "o"}, {u'\u00F3', "o"}, {u'\u00F4', "o"}, {u'\u00F5', "o"}, {u'\u00F6', "o"}, {u'\u00F8', "o"},
    {u'\u014D', "o"}, {u'\u014F', "o"}, {u'\u0151', "o"},
    {u'\u0155', "r"}, {u'\u0157', "r"}, {u'\u0159', "r"},
    {u'\u015B', "s"}, {u'\u015D', "s"}, {u'\u015F', "s"}, {u'\u0161', "s"}, {u'\u0219', "s"},
    {u'\u0163', "t"}, {u'\u0165', "t"}, {u'\u0167', "t"}, {u'\u021B', "t"},
    {u'\u00F9', "u"}, {u'\u00FA', "u"}, {u'\u00FB', "u"}, {u'\u00FC', "u"}, {u'\u0169', "u"}, {u'\u016B', "u"},
    {u'\u016D', "u"}, {u'\u016F', "u"}, {u'\u0171', "u"}, {u'\u0173', "u"},
    {u'\u0175', "w"},
    {u'\u00FD', "y"}, {u'\u00FF', "y"}, {u'\u0177', "y"},
    {u'\u017A', "z"}, {u'\u017C', "z"}, {u'\u017E', "z"},
    {u'\u00DF', "ss"}, {u'\u00E6', "ae"}, {u'\u0153', "oe"}, {u'\u00FE', "th"},
};
static_assert(std::size(kLatin) == 96);

std::array<const char *, 0x0220> buildLatinTable()
{
    std::array<const char *, 0x0220> t{};
    for (const Fold &f : kLatin)
        t[f.from] = f.to;
    return t;
}

char16_t arabicFold(char16_t c)
{
    switch (c) {
    case u'\u0623':
    case u'\u0625':
    case u'\u0622':
    case u'\u0671':
        return u'\u0627';
    case u'\u0649':
        return u'\u064A';
    case u'\u0629':
        return u'\u0647';
    default:
        break;
    }
    if (c >= u'\u0660' && c <= u'\u0669')
        return char16_t(u'0' + (c - u'\u0660'));
    if (c >= u'\u06F0' && c <= u'\u06F9')
        return char16_t(u'0' + (c - u'\u06F0'));
    return 0;
}

// White space as ECMAScript's \s has it (PCRE's \s without Unicode
// properties misses the no-break and the other Unicode spaces).
#define TORVEL_ES_SPACE "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
// ECMAScript's "." (everything but line terminators).
#define TORVEL_ES_DOT "[^\\n\\r\\x{2028}\\x{2029}]"

} // namespace

QString foldName(const QString &text)
{
    static const auto latin = buildLatinTable();
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar qc : lower) {
        const char16_t c = qc.unicode();
        if ((c >= 0x0300 && c <= 0x036F) || c == 0x0640 || (c >= 0x064B && c <= 0x0652))
            continue;
        if (c < latin.size() && latin[c]) {
            out += QLatin1String(latin[c]);
            continue;
        }
        if (const char16_t a = arabicFold(c)) {
            out += QChar(a);
            continue;
        }
        out += qc;
    }
    return out;
}

QString epgNameKey(const QString &name)
{
    static const QRegularExpression brackets(QStringLiteral("\\[" TORVEL_ES_DOT "*?\\]"));
    static const QRegularExpression parens(QStringLiteral("\\(" TORVEL_ES_DOT "*?\\)"));
    static const QRegularExpression prefix(QStringLiteral("^[a-z]{2,4}" TORVEL_ES_SPACE "*(?::|\\||" TORVEL_ES_SPACE
                                                          "-" TORVEL_ES_SPACE ")" TORVEL_ES_SPACE "*"));
    static const QRegularExpression quality(
        QStringLiteral("\\b(?:uhd|fhd|hd|sd|4k|8k|hevc|h\\.?265|h\\.?264|50fps|60fps|backup|raw|multi)\\b"));
    static const QRegularExpression other(QStringLiteral("[^\\p{L}\\p{N}]"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString s = foldName(name);
    s.remove(brackets);
    s.remove(parens);
    s = s.trimmed();
    const QRegularExpressionMatch m = prefix.match(s);
    if (m.hasMatch())
        s.remove(0, m.capturedLength());
    s.remove(quality);
    s.remove(other);
    return s;
}

} // namespace torvel
