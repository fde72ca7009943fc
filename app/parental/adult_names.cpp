/*
 * Decides whether a name reads as adult by folding it, cutting it into tokens and looking up
 * single tokens and neighbouring pairs in two fixed sets. The set entries pass through the same
 * foldName as the name, so both sides compare in one form. The sets are built on first use and
 * shared by later calls.
 */
#include "parental/adult_names.h"

#include "data/name_fold.h"

#include <QSet>
#include <QString>

#include <vector>

namespace torvel {

namespace {

QSet<QString> foldedSet(std::initializer_list<const char16_t *> texts)
{
    QSet<QString> set;
    for (const char16_t *t : texts)
        set.insert(foldName(QStringView(t)));
    return set;
}

const QSet<QString> &adultNameWords()
{
    static const QSet<QString> words = foldedSet({
        u"adult", u"adults", u"adulte",  u"adultes",  u"adulto",    u"adultos", u"xxx",      u"porn",
        u"porno", u"erotic", u"erotica", u"erotique", u"erotiques", u"erotico", u"eroticos", u"eroticas",
        u"18+",   u"+18",    u"للكبار",  u"للبالغين", u"اباحي",     u"اباحية",
    });
    return words;
}

const QSet<QString> &adultNamePhrases()
{
    static const QSet<QString> phrases = foldedSet({u"for adults", u"pour adultes", u"adults only", u"كبار فقط"});
    return phrases;
}

// Letters, numbers and combining marks (and "+") make up tokens; every other
// character separates them.
bool isNameTokenChar(char32_t c)
{
    // Kept inside tokens so that "18+" and "+18" stay distinct from a bare "18".
    if (c == U'+')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

struct Token {
    QStringView raw;
    QStringView stripped; // without "+" at either end
};

QStringView withoutPlusEnds(QStringView piece)
{
    while (!piece.isEmpty() && piece.front() == u'+')
        piece = piece.sliced(1);
    while (!piece.isEmpty() && piece.back() == u'+')
        piece.chop(1);
    return piece;
}

// The views point into folded, so its text must outlive the tokens. start is the index of the open
// token, or -1 between tokens.
std::vector<Token> tokensOf(QStringView folded)
{
    std::vector<Token> tokens;
    qsizetype start = -1;
    auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        const QStringView raw = folded.sliced(start, end - start);
        // A piece made of pluses alone strips to nothing and is dropped, so "a + b" gives the
        // neighbours a and b.
        if (const QStringView stripped = withoutPlusEnds(raw); !stripped.isEmpty())
            tokens.push_back({raw, stripped});
        start = -1;
    };
    for (qsizetype i = 0; i < folded.size();) {
        char32_t c = folded[i].unicode();
        qsizetype width = 1;
        // A surrogate pair is judged as one character; a lone surrogate falls into none of the
        // listed categories and separates.
        if (folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
            width = 2;
        }
        if (isNameTokenChar(c)) {
            if (start < 0)
                start = i;
        } else {
            close(i);
        }
        i += width;
    }
    close(folded.size());
    return tokens;
}

} // namespace

bool isAdultCategoryName(QStringView name)
{
    const QString folded = foldName(name);
    const std::vector<Token> tokens = tokensOf(folded);
    const QSet<QString> &words = adultNameWords();
    const QSet<QString> &phrases = adultNamePhrases();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const bool hasNext = i + 1 < tokens.size();
        const QStringView next = hasNext ? tokens[i + 1].stripped : QStringView();
        // Spares this one token; the rest are still tested, so "adult swim xxx" matches on xxx.
        const bool adultSwim = t.stripped == u"adult" && hasNext && next == u"swim";
        // raw can equal an entry with a plus such as "18+"; stripped lets "+xxx+" match "xxx".
        if (!adultSwim && (words.contains(t.raw.toString()) || words.contains(t.stripped.toString())))
            return true;
        // Joined by one space, whatever separated the two tokens in the name.
        if (hasNext && phrases.contains(t.stripped.toString() + QLatin1Char(' ') + next.toString()))
            return true;
    }
    return false;
}

} // namespace torvel
