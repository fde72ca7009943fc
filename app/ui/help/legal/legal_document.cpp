/*
 * Builds a legal document in two steps and leaves the third to the caller. legalDocument splits
 * the resource text into a date line and sections while the placeholders still stand, and only
 * then fills each string, so a maker's value can never open a section of its own. parseLegalBody
 * later cuts a filled body into paragraphs. A resource that cannot be opened gives an empty
 * document.
 */
#include "ui/help/legal/legal_document.h"

#include "package_build_info.h"
#include "ui/help/help_texts.h"

#include <QFile>

namespace torvel {

namespace {

const QString kLegalBullet = QStringLiteral("• ");

QString legalResourcePath(LegalDoc doc, AppLanguage language)
{
    return QStringLiteral(":/legal/%1.%2.txt").arg(enumText(doc), languageCode(language));
}

// A null result means that the name is unknown. The caller tests isNull and not isEmpty, so an
// empty replacement would still count as a value.
QString legalPlaceholderValue(QStringView name, AppLanguage language, const LegalMakerSettings &settings)
{
    const AppLocalizations &l10n = appLocalizationsFor(language);
    if (name == u"maker")
        return settings.name.isEmpty() ? helpText(l10n, HelpText::legalNeutralMaker)
                                       : isolateFirstStrong(settings.name);
    if (name == u"makerCountry")
        return settings.country.isEmpty() ? helpText(l10n, HelpText::legalNeutralCountry)
                                          : isolateFirstStrong(settings.country);
    if (name == u"makerSite")
        return settings.site.isEmpty() ? helpText(l10n, HelpText::legalNeutralSite) : isolateLtr(settings.site);
    return QString(); // not a placeholder: kept as written
}

// One pass over the text, so that a filled value is never read again.
QString fillLegalPlaceholders(const QString &text, AppLanguage language, const LegalMakerSettings &settings)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const QString value = legalPlaceholderValue(name, language, settings);
        out += QStringView(text).mid(at, open - at);
        // An unknown name costs only its opening brace, and the search resumes right behind it. In
        // "{a {maker}" the first name read is "a {maker", so "{" is copied, and the next round
        // finds and fills the inner "{maker}".
        if (value.isNull()) {
            out += u'{';
            at = open + 1;
            continue;
        }
        out += value;
        at = close + 1;
    }
    return out;
}

// Drops blank lines at both ends but keeps the inner ones, which separate paragraphs: "", "A", "",
// "B", "" gives first 1 and last 4, hence "A\n\nB". If all lines are blank, the two ends meet and
// the body is empty.
QString trimmedLegalBody(const QStringList &lines)
{
    qsizetype first = 0;
    qsizetype last = lines.size();
    while (first < last && lines[first].trimmed().isEmpty())
        ++first;
    while (last > first && lines[last - 1].trimmed().isEmpty())
        --last;
    return lines.mid(first, last - first).join(u'\n');
}

} // namespace

LegalMakerSettings legalMakerSettingsOfBuild()
{
    // Trimming makes a value of mere white space empty, so it too is replaced by the neutral
    // phrase.
    return {QString::fromUtf8(build::makerName).trimmed(), QString::fromUtf8(build::makerCountry).trimmed(),
            QString::fromUtf8(build::makerSite).trimmed()};
}

LegalDocumentText parseLegalDocumentText(QStringView text)
{
    LegalDocumentText doc;
    QStringList body;
    bool inSection = false;
    // Hands the collected lines to the newest section, so it must run before the next section is
    // added and once more after the loop, or the last section would lose its body.
    const auto finishSection = [&] {
        if (inSection)
            doc.sections.back().body = trimmedLegalBody(body);
        body.clear();
    };
    for (QStringView line : text.split(u'\n')) {
        // With the carriage returns left in, a blank line would read "\r\n\r\n" and parseLegalBody
        // would find no "\n\n" to split at.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u"# ")) {
            finishSection();
            doc.sections.push_back({line.mid(2).trimmed().toString(), QString()});
            inSection = true;
        } else if (inSection) {
            body << line.toString();
        } else if (doc.dateLine.isEmpty()) {
            // Blank lines leave the date line empty, so the first line with text fills it; further
            // lines ahead of the first heading are dropped.
            doc.dateLine = line.trimmed().toString();
        }
    }
    finishSection();
    return doc;
}

LegalDocumentText legalDocument(LegalDoc doc, AppLanguage language, const LegalMakerSettings &settings)
{
    QFile file(legalResourcePath(doc, language));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    LegalDocumentText text = parseLegalDocumentText(QString::fromUtf8(file.readAll()));
    text.dateLine = fillLegalPlaceholders(text.dateLine, language, settings);
    for (LegalTextSection &section : text.sections) {
        section.heading = fillLegalPlaceholders(section.heading, language, settings);
        section.body = fillLegalPlaceholders(section.body, language, settings);
    }
    return text;
}

std::vector<LegalParagraph> parseLegalBody(QStringView body)
{
    std::vector<LegalParagraph> paragraphs;
    for (QStringView block : body.split(u"\n\n")) {
        LegalParagraph paragraph;
        for (QStringView line : block.split(u'\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // The bullet must be the very first character; an indented one stays in the text of a
            // plain line.
            if (line.startsWith(kLegalBullet))
                paragraph.push_back({true, line.mid(kLegalBullet.size()).toString()});
            else
                paragraph.push_back({false, line.toString()});
        }
        if (!paragraph.empty())
            paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

} // namespace torvel
