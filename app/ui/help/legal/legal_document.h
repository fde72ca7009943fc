#pragma once
// The two legal documents built into the program, the privacy policy and the
// terms of use, in each language: resource texts (":/legal/<doc>.<lang>.txt")
// whose first line is the date line and where a line "# …" starts a section
// whose body follows it. A body separates paragraphs by a blank line and the
// lines of a paragraph by a line feed; a line that begins with "• " is a
// bullet item. The maker's name, country and site ("{maker}",
// "{makerCountry}", "{makerSite}") come from the build; an empty one reads as
// a neutral phrase of the help texts.

#include "frame/l10n/l10n.h"
#include "ui/routes/route_params.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace torvel {

struct LegalTextSection {
    QString heading;
    QString body;

    bool operator==(const LegalTextSection &) const = default;
};

struct LegalDocumentText {
    QString dateLine;
    std::vector<LegalTextSection> sections;

    bool operator==(const LegalDocumentText &) const = default;
};

// What the documents say about their maker; each may be empty.
struct LegalMakerSettings {
    QString name;
    QString country;
    QString site;
};

// The maker's details this build was made with.
LegalMakerSettings legalMakerSettingsOfBuild();

// The document in the language with its placeholders filled: an outside
// value in an isolate (the site left to right), an empty one as the
// language's neutral phrase.
LegalDocumentText legalDocument(LegalDoc doc, AppLanguage language, const LegalMakerSettings &settings);

// The date line and the sections of a document's text, placeholders kept.
LegalDocumentText parseLegalDocumentText(QStringView text);

// One line of a body's paragraph: a bullet item (its text without the
// bullet) or plain text.
struct LegalBodyLine {
    bool bullet = false;
    QString text;

    bool operator==(const LegalBodyLine &) const = default;
};
using LegalParagraph = std::vector<LegalBodyLine>;

// A body's paragraphs and their lines; empty paragraphs and lines are
// dropped, so extra line feeds add nothing.
std::vector<LegalParagraph> parseLegalBody(QStringView body);

} // namespace torvel
