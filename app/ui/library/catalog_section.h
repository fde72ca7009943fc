#pragma once
// The sections of a playlist's catalog as QML compares them
// (`ctl.tab === CatalogSection.Live`), in the order of kAllSections, and the
// row a tab strip lists per section.

#include "data/item_key.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class CatalogSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CatalogSection only names the sections")
public:
    enum class Kind { Live, Movie, Series };
    Q_ENUM(Kind)

    static Kind of(Section section) { return Kind(int(section)); }
    static Section sectionOf(Kind kind) { return Section(int(kind)); }
};
static_assert(int(CatalogSection::Kind::Live) == int(Section::live) &&
              int(CatalogSection::Kind::Movie) == int(Section::movie) &&
              int(CatalogSection::Kind::Series) == int(Section::series));

// One section of a tab strip: its value and the name its keys are made of
// ("live", "movie", "series").
class CatalogSectionRow {
    Q_GADGET
    QML_VALUE_TYPE(catalogSectionRow)
    Q_PROPERTY(torvel::CatalogSection::Kind section MEMBER section CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
public:
    CatalogSection::Kind section = CatalogSection::Kind::Live;
    QString key;
    bool operator==(const CatalogSectionRow &) const = default;
};

} // namespace torvel
