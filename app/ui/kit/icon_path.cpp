/*
 * Turns an icon's path text into the shapes to stroke and to fill, or into the place of the first
 * error. wordsOf splits the text, then readIconPath walks the words once, reads as many numbers as
 * numbersOf asks for and has draw add them to a path. Commands gather in the current shape, or
 * after "D" in a cut that endCut later subtracts. An error ends the reading and no partial shape
 * is returned.
 */
#include "ui/kit/icon_path.h"

#include <array>
#include <cmath>
#include <vector>

namespace torvel {

namespace {

// The text is a view into the caller's string, so a word must not outlive it; position is the
// offset that an error reports.
struct Word {
    QStringView text;
    qsizetype position;
};

std::vector<Word> wordsOf(QStringView text)
{
    std::vector<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i] != u' ')
            ++i;
        // Spaces at the end must not add an empty word: "L 4 " gives two words, at 0 and 2.
        if (i > start)
            words.push_back({text.mid(start, i - start), start});
    }
    return words;
}

// How many numbers a drawing command takes, -1 for a letter that is none.
int numbersOf(QChar command)
{
    switch (command.unicode()) {
    case u'M':
    case u'L': return 2;
    case u'Q':
    case u'E':
    case u'R': return 4;
    case u'N': return 5;
    case u'C':
    case u'A':
    case u'U': return 6;
    case u'Z': return 0;
    default: return -1;
    }
}

void draw(QPainterPath &path, QChar command, const std::array<qreal, 6> &n)
{
    switch (command.unicode()) {
    case u'M': path.moveTo(n[0], n[1]); break;
    case u'L': path.lineTo(n[0], n[1]); break;
    case u'Q': path.quadTo(n[0], n[1], n[2], n[3]); break;
    case u'C': path.cubicTo(n[0], n[1], n[2], n[3], n[4], n[5]); break;
    case u'A': path.arcTo(n[0], n[1], n[2], n[3], n[4], n[5]); break;
    case u'N': path.arcMoveTo(n[0], n[1], n[2], n[3], n[4]); break;
    case u'E': path.addEllipse(QPointF(n[0], n[1]), n[2], n[3]); break;
    case u'R': path.addRect(n[0], n[1], n[2], n[3]); break;
    case u'U': path.addRoundedRect(n[0], n[1], n[2], n[3], n[4], n[5]); break;
    case u'Z': path.closeSubpath(); break;
    default: break;
    }
}

} // namespace

std::variant<IconPaths, IconPathError> readIconPath(QStringView text)
{
    const std::vector<Word> words = wordsOf(text);
    IconPaths paths;
    QPainterPath shape;
    QPainterPath cut;
    bool cutting = false;
    bool filling = false;
    const auto endCut = [&] {
        // subtracted treats paths as areas, so a shape without a cut is left alone and its open
        // lines stay lines.
        if (cutting)
            shape = shape.subtracted(cut);
        cut = {};
        cutting = false;
    };
    for (size_t i = 0; i < words.size();) {
        const Word &word = words[i];
        if (word.text.size() != 1)
            return IconPathError{word.position, QStringLiteral("a command letter expected")};
        const QChar command = word.text[0];
        ++i;
        if (command == u'F') {
            if (filling)
                return IconPathError{word.position, QStringLiteral("a second \"F\"")};
            endCut();
            paths.stroke = shape;
            shape = {};
            filling = true;
            continue;
        }
        if (command == u'D') {
            if (shape.isEmpty())
                return IconPathError{word.position, QStringLiteral("nothing drawn to cut from")};
            endCut();
            cutting = true;
            continue;
        }
        const int count = numbersOf(command);
        if (count < 0)
            return IconPathError{word.position, QStringLiteral("a command letter expected")};
        std::array<qreal, 6> numbers{};
        for (int k = 0; k < count; ++k, ++i) {
            // With "L 4" the second number is missing: i is 2 with two words, and the error points
            // at the end of the text, offset 3.
            if (i >= words.size())
                return IconPathError{text.size(),
                                     QStringLiteral("%1 numbers after \"%2\" expected").arg(count).arg(command)};
            bool ok = false;
            numbers[size_t(k)] = words[i].text.toDouble(&ok);
            if (!ok || !std::isfinite(numbers[size_t(k)]))
                return IconPathError{words[i].position, QStringLiteral("a number expected")};
        }
        draw(cutting ? cut : shape, command, numbers);
    }
    // A last cut has no "D" or "F" after it, so it is applied here.
    endCut();
    (filling ? paths.fill : paths.stroke) = shape;
    return paths;
}

} // namespace torvel
