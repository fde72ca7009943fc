// Masking a known secret in every form: the matcher's output against a plain
// form-by-form search, and its cost on lines of near misses.

#include "frame/redact.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using namespace torvel;

namespace {

// The form-by-form search the matcher must agree with: at each place, a
// depth-first search through the secret's characters, each written raw (any
// letter case), percent-encoded (either hexadecimal case) or, for a space,
// as "+"; raw before encoded; the first form found is masked and the search
// goes on after it.
class FormByFormSearch {
public:
    explicit FormByFormSearch(const QString &secret)
    {
        for (qsizetype i = 0; i < secret.size();) {
            const auto [cp, length] = codePointAt(secret, i);
            Unit u;
            u.folded = QChar::toCaseFolded(cp);
            u.encodable = !(cp < 0x80 && QChar(char16_t(cp)).isLetterOrNumber());
            if (u.encodable)
                u.utf8 = QString::fromUcs4(&cp, 1).toUtf8();
            units_.push_back(u);
            i += length;
        }
    }

    QString masked(const QString &text) const
    {
        QString out;
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype end = formEnd(text, 0, at);
            if (end < 0) {
                out += QStringView(text).sliced(at, codePointAt(text, at).second);
                at += codePointAt(text, at).second;
                continue;
            }
            out += QStringLiteral("***");
            at = end;
        }
        return out;
    }

private:
    struct Unit {
        char32_t folded = 0;
        QByteArray utf8;
        bool encodable = false;
    };

    static std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype at)
    {
        const char16_t u = text[at].unicode();
        if (QChar::isHighSurrogate(u) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            return {QChar::surrogateToUcs4(u, text[at + 1].unicode()), 2};
        return {u, 1};
    }

    static int hex(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if ((u | 0x20) >= 'a' && (u | 0x20) <= 'f')
            return (u | 0x20) - 'a' + 10;
        return -1;
    }

    // Where the forms of units k.. that start at `at` end; -1 when none does.
    qsizetype formEnd(const QString &text, size_t k, qsizetype at) const
    {
        if (k == units_.size())
            return at;
        if (at >= text.size())
            return -1;
        const Unit &u = units_[k];
        if (QChar::toCaseFolded(codePointAt(text, at).first) == u.folded) {
            if (const qsizetype end = formEnd(text, k + 1, at + codePointAt(text, at).second); end >= 0)
                return end;
        }
        if (!u.encodable)
            return -1;
        if (u.folded == U' ' && text[at] == u'+')
            return formEnd(text, k + 1, at + 1);
        qsizetype j = at;
        for (const char byte : u.utf8) {
            if (j + 3 > text.size() || text[j] != u'%' || hex(text[j + 1]) < 0 || hex(text[j + 2]) < 0 ||
                hex(text[j + 1]) * 16 + hex(text[j + 2]) != int(uchar(byte)))
                return -1;
            j += 3;
        }
        return formEnd(text, k + 1, j);
    }

    std::vector<Unit> units_;
};

// Characters that put every rule of the forms to work: letter cases, the
// percent sign and hexadecimal digits, space and plus, a letter whose case
// forms differ encoded, the Kelvin sign (whose folded form is "k") and a
// character outside the basic plane.
const QStringList kAlphabet = {
    QStringLiteral("a"), QStringLiteral("A"),          QStringLiteral("2"),      QStringLiteral("5"),
    QStringLiteral("f"), QStringLiteral("%"),          QStringLiteral(" "),      QStringLiteral("+"),
    QStringLiteral("/"), QStringLiteral("\u00e9"),     QStringLiteral("\u00c9"), QStringLiteral("\u212a"),
    QStringLiteral("k"), QStringLiteral("\U0001F600"),
};

QString randomSecret(QRandomGenerator &random, int units, const QStringList &alphabet)
{
    QString s;
    for (int i = 0; i < units; ++i)
        s += alphabet[int(random.bounded(alphabet.size()))];
    return s;
}

// One character of a secret written in one of its forms, picked at random
// (ASCII letters and digits have no encoded form).
QString randomForm(QRandomGenerator &random, const QString &character)
{
    const bool encodable = !(character.size() == 1 && character[0].unicode() < 0x80 && character[0].isLetterOrNumber());
    switch (random.bounded(encodable ? 4 : 2)) {
    case 0: return character;
    case 1: return random.bounded(2) ? character.toUpper() : character.toLower();
    case 2:
        if (character == u" ")
            return QStringLiteral("+");
        [[fallthrough]];
    default: {
        QString out;
        for (const char byte : character.toUtf8()) {
            QString pair = QString::number(uchar(byte), 16).rightJustified(2, u'0');
            out += u'%' + (random.bounded(2) ? pair.toUpper() : pair);
        }
        return out;
    }
    }
}

// The characters of a text, as the alphabet lists them (pairs kept together).
QStringList charactersOf(const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

// The secret's characters but its last, again and again, each in a random
// form: a line of near misses.
QString nearMissLine(QRandomGenerator &random, const QString &secret, qsizetype size)
{
    const QStringList characters = charactersOf(secret);
    QString line;
    while (line.size() < size) {
        for (qsizetype i = 0; i + 1 < characters.size(); ++i)
            line += randomForm(random, characters[i]);
    }
    return line;
}

} // namespace

// Any text and secret: the same masking as the form-by-form search, "%25"
// read as a raw "%" then "25" or as an encoded "%", spaces written "+",
// letters of any case raw and of their own case encoded.
TEST(SecretForms, MaskTheSameAsAFormByFormSearch)
{
    QRandomGenerator random(145);
    constexpr int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round) {
        // Every other secret repeats a short block, which gives its ends
        // many borders.
        QString secret = randomSecret(random, 1 + int(random.bounded(round % 2 ? 3 : 8)), kAlphabet);
        if (round % 2)
            secret = secret.repeated(2 + int(random.bounded(4)));
        const QStringList characters = charactersOf(secret);
        QString text;
        const int pieces = 1 + int(random.bounded(6));
        for (int p = 0; p < pieces; ++p) {
            switch (random.bounded(3)) {
            case 0: { // the secret, or a part of it, in random forms
                const qsizetype from = random.bounded(2) ? 0 : random.bounded(characters.size());
                const qsizetype to =
                    random.bounded(2) ? characters.size() : from + random.bounded(characters.size() - from + 1);
                for (qsizetype i = from; i < to; ++i)
                    text += randomForm(random, characters[i]);
                break;
            }
            case 1: text += randomSecret(random, 1 + int(random.bounded(4)), kAlphabet); break;
            default: {
                // Near forms: percent signs, and ASCII letters encoded (which
                // no secret's letter matches).
                const QStringList near = {QStringLiteral("%25"), QStringLiteral("%2"),  QStringLiteral("%"),
                                          QStringLiteral("%61"), QStringLiteral("%6B"), QStringLiteral("%2b")};
                text += near[int(random.bounded(near.size()))];
            }
            }
        }
        const QString expected = FormByFormSearch(secret).masked(text);
        ASSERT_EQ(SecretForms(secret).masked(text), expected)
            << "secret " << secret.toStdString() << " text " << text.toStdString();
    }
}

// A line of near misses costs steps in proportion to its length, whatever
// the secret's length and characters: a search that tries the secret again
// at each place pays the secret's length there. The secrets repeat a short
// block, so that the secret matches almost to its end at every place.
TEST(SecretForms, NearMissesCostStepsInProportionToTheLineWhateverTheSecret)
{
    QRandomGenerator random(128);
    const QStringList plain = charactersOf(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789./@:_-"));
    constexpr qsizetype kLine = 200000;
    constexpr qint64 kStepsPerCharacter = 40;
    for (const int units : {100, 3000}) {
        for (const QStringList *alphabet : {&plain, &kAlphabet}) {
            // A short block again and again, then one other character: at
            // each place of the line the secret matches almost to its end.
            const QString block = randomSecret(random, 1 + int(random.bounded(4)), *alphabet);
            QString secret;
            while (charactersOf(secret).size() + charactersOf(block).size() < units)
                secret += block;
            secret += QStringLiteral("\u00a7");
            const QString line = nearMissLine(random, secret, kLine);
            SecretMatchStats stats;
            const QString masked = SecretForms(secret).masked(line, &stats);
            SCOPED_TRACE(secret.left(40).toStdString());
            EXPECT_LE(stats.steps, kStepsPerCharacter * line.size()) << units << " units";
            EXPECT_EQ(masked, line); // near misses only
        }
    }
}
