#pragma once
// The state of the legal page ("/about/legal/:doc"): the document of the
// location in the page's language, its texts for QML, the Back action and
// the arrow and reveal rules over the page's measurements, with the offset a
// running scroll animation heads for.

#include "ui/help/legal/legal_document.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QPropertyAnimation>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// One line of a paragraph: its text and whether a bullet leads it.
class LegalLineView {
    Q_GADGET
    QML_VALUE_TYPE(legalLineView)
    Q_PROPERTY(bool bullet MEMBER bullet CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
public:
    bool bullet = false;
    QString text;
    bool operator==(const LegalLineView &) const = default;
};

class LegalParagraphView {
    Q_GADGET
    QML_VALUE_TYPE(legalParagraphView)
    // LegalLineView values.
    Q_PROPERTY(QVariantList lines MEMBER lines CONSTANT)
public:
    QVariantList lines;
    bool operator==(const LegalParagraphView &) const = default;
};

class LegalSectionView {
    Q_GADGET
    QML_VALUE_TYPE(legalSectionView)
    Q_PROPERTY(int position MEMBER position CONSTANT)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    // LegalParagraphView values.
    Q_PROPERTY(QVariantList paragraphs MEMBER paragraphs CONSTANT)
public:
    int position = 0;
    QString heading;
    QVariantList paragraphs;
    bool operator==(const LegalSectionView &) const = default;
};

class LegalArrowStep;

class LegalPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged REQUIRED)
    Q_PROPERTY(QString doc READ doc NOTIFY documentChanged)
    Q_PROPERTY(QString title READ title NOTIFY documentChanged)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY documentChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY documentChanged)
    // LegalSectionView values, in order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY documentChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY targetChanged)
    Q_PROPERTY(qreal scrollTarget READ scrollTarget NOTIFY targetChanged)
public:
    // What an arrow does on the focused card.
    enum class StepKind { Scroll, Up, Pass };
    Q_ENUM(StepKind)

    explicit LegalPage(QObject *parent = nullptr);
    ~LegalPage() override;

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // "privacy" or "terms".
    QString doc() const { return enumText(doc_); }
    QString title() const;
    QString dateLine() const { return document_.dateLine; }
    QString backLabel() const;
    QVariantList sections() const { return sections_; }
    bool scrolling() const { return target_.has_value(); }
    qreal scrollTarget() const { return target_.value_or(0); }

    // The arrow rule for the focused card at `position`: scroll to an
    // offset, focus Back and go up, or let the navigator pass.
    Q_INVOKABLE torvel::LegalArrowStep arrowStep(int key, qreal view, qreal offset, qreal cardTop, qreal cardHeight,
                                                 int position, qreal minOffset, qreal maxOffset) const;
    // Where the page scrolls to reveal a card that has just taken the focus.
    Q_INVOKABLE qreal revealOffset(qreal view, qreal offset, qreal cardTop, qreal cardHeight, qreal minOffset,
                                   qreal maxOffset) const;
    // Scrolls `view` (a Flickable) to `offset`: in 200 ms on an ease-out
    // curve, keeping the offset as the target until it ends, or at once
    // without a target under reduce motion.
    Q_INVOKABLE void scrollView(QObject *view, qreal offset);
    // The user scrolls the view: a running scroll stops and its target goes.
    Q_INVOKABLE void stopScroll();
    // "Back": pops when something lies beneath, else goes to "/home" (at
    // "/home" it would ask before closing the application).
    Q_INVOKABLE void back();

signals:
    void documentChanged();
    void reduceMotionChanged();
    void targetChanged();

protected:
    void pageLocationChanged() override { load(); }
    void languageChanged() override { load(); }

private:
    void load();
    void clearTarget();

    bool reduceMotion_ = false;
    LegalDoc doc_ = LegalDoc::privacy;
    LegalDocumentText document_;
    QVariantList sections_;
    std::optional<qreal> target_;
    // A child of this state: it stops when the page goes.
    QPropertyAnimation *scroll_ = nullptr;
};

class LegalArrowStep {
    Q_GADGET
    QML_VALUE_TYPE(legalArrowStep)
    Q_PROPERTY(torvel::LegalPage::StepKind kind MEMBER kind CONSTANT)
    // For Scroll: where to.
    Q_PROPERTY(qreal offset MEMBER offset CONSTANT)
public:
    LegalPage::StepKind kind = LegalPage::StepKind::Pass;
    qreal offset = 0;
    bool operator==(const LegalArrowStep &) const = default;
};

} // namespace torvel
