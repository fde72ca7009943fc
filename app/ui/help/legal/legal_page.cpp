/*
 * Holds the state of one legal document's page and the scroll animation that moves it. load()
 * turns the location and the language into a document and then into nested values for QML, and it
 * runs again when either changes. The arrow and reveal decisions come from shared rules that get
 * the page's measurements. target_ links the two halves: scrollView sets it, the end of the
 * animation or stopScroll clears it, and arrowStep passes it to the arrow rule.
 */
#include "ui/help/legal/legal_page.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/help/about_page.h"
#include "ui/help/help_rules.h"
#include "ui/help/help_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"

#include <QEasingCurve>
#include <QPointF>

namespace torvel {

namespace {

constexpr int kLegalScrollMs = 200;

QVariantList legalSectionsValue(const LegalDocumentText &document)
{
    QVariantList sections;
    int position = 0;
    for (const LegalTextSection &section : document.sections) {
        QVariantList paragraphs;
        for (const LegalParagraph &paragraph : parseLegalBody(section.body)) {
            LegalParagraphView view;
            for (const LegalBodyLine &line : paragraph)
                view.lines.append(QVariant::fromValue(LegalLineView{line.bullet, line.text}));
            paragraphs.append(QVariant::fromValue(view));
        }
        // Positions count from 0 in document order; arrowStep treats the card at 0 as the first
        // one.
        sections.append(QVariant::fromValue(LegalSectionView{position++, section.heading, paragraphs}));
    }
    return sections;
}

} // namespace

LegalPage::LegalPage(QObject *parent) : ScreenPage(parent) { load(); }

LegalPage::~LegalPage() = default;

void LegalPage::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

void LegalPage::load()
{
    const RouteMatch match = resolveLocation(pageLocation());
    // The route's document argument is read only for the legal route; any other location shows the
    // privacy policy.
    doc_ = match.id == RouteId::aboutLegal ? match.args.doc : LegalDoc::privacy;
    document_ = legalDocument(doc_, l10n().language(), legalMakerSettingsOfBuild());
    sections_ = legalSectionsValue(document_);
    // One signal serves all the texts, as the title and the Back label depend on the language just
    // as the document does.
    emit documentChanged();
}

QString LegalPage::title() const
{
    return helpText(l10n(), doc_ == LegalDoc::terms ? HelpText::termsOfUse : HelpText::privacyPolicy);
}

QString LegalPage::backLabel() const { return helpText(l10n(), HelpText::back); }

LegalArrowStep LegalPage::arrowStep(int key, qreal view, qreal offset, qreal cardTop, qreal cardHeight, int position,
                                    qreal minOffset, qreal maxOffset) const
{
    const LegalScrollStep step =
        legalScrollStep(view, offset, target_, cardTop, cardHeight, key, position == 0, {minOffset, maxOffset});
    switch (step.kind) {
    case LegalScrollKind::scrollTo: return {StepKind::Scroll, step.offset};
    case LegalScrollKind::focusUpThenTop: return {StepKind::Up, 0};
    case LegalScrollKind::pass: break;
    }
    // Only a Scroll step carries an offset that means anything; the other kinds return 0.
    return {StepKind::Pass, 0};
}

qreal LegalPage::revealOffset(qreal view, qreal offset, qreal cardTop, qreal cardHeight, qreal minOffset,
                              qreal maxOffset) const
{
    return legalRevealOffset(view, offset, cardTop, cardHeight, {minOffset, maxOffset});
}

void LegalPage::scrollView(QObject *view, qreal offset)
{
    if (!view)
        return;
    // A running animation must stop before it gets a new target object. Stopping it midway does
    // not emit finished, so target_ survives here and is cleared or replaced below.
    if (scroll_)
        scroll_->stop();
    if (reduceMotion_) {
        clearTarget();
        view->setProperty("contentY", offset);
        return;
    }
    // Created on the first animated scroll and reused afterwards, so finished is connected just
    // once.
    if (!scroll_) {
        scroll_ = new QPropertyAnimation(this);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
        scroll_->setEasingCurve(curve);
        scroll_->setDuration(kLegalScrollMs);
        scroll_->setPropertyName("contentY");
        connect(scroll_, &QPropertyAnimation::finished, this, &LegalPage::clearTarget);
    }
    // The target is announced before the animation starts. The start value is the view's present
    // position, so a scroll from 0 to 300 interrupted at 120 by a request for 500 runs on from
    // 120, again over the full 200 ms.
    target_ = offset;
    emit targetChanged();
    scroll_->setTargetObject(view);
    scroll_->setStartValue(view->property("contentY"));
    scroll_->setEndValue(offset);
    scroll_->start();
}

void LegalPage::stopScroll()
{
    if (scroll_)
        scroll_->stop();
    clearTarget();
}

void LegalPage::clearTarget()
{
    // An offset of 0 is a valid target, so absence is told by the optional and not by the number;
    // without a target no signal is sent.
    if (!target_)
        return;
    target_.reset();
    emit targetChanged();
}

void LegalPage::back() { helpPageBack(container(), l10n(), scope().token()); }

} // namespace torvel
