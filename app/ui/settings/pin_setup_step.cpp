/*
 * Decides what four typed digits mean: the first entry is stored, the second is compared with it.
 * A difference leads back to step 1 with the mismatch flag set, and that flag stays until the next
 * first entry.
 */
#include "ui/settings/pin_setup_step.h"

#include "ui/kit/screen_page.h"
#include "ui/settings/parental_texts.h"

namespace torvel {

PinSetupStep::PinSetupStep(ScreenPage *page) : QObject(page), page_(page)
{
    connect(page, &ScreenPage::textsChanged, this, &PinSetupStep::changed);
}

QString PinSetupStep::icon() const { return number_ == 1 ? QStringLiteral("lock") : QStringLiteral("lockReset"); }

QString PinSetupStep::title() const
{
    return parentalText(page_->l10n(), number_ == 1 ? ParentalText::setupChooseTitle : ParentalText::setupConfirmTitle);
}

QString PinSetupStep::message() const { return parentalText(page_->l10n(), ParentalText::setupMessage); }

PinSetupStep::Entered PinSetupStep::enter(const QString &pin)
{
    if (number_ == 1) {
        firstPin_ = pin;
        number_ = 2;
        mismatch_ = false;
        emit changed();
        return Entered::confirmNext;
    }
    // A match changes nothing, so the same PIN can be entered again after a failed save. With 1234
    // stored, 1243 falls through to the mismatch below.
    if (firstPin_ && pin == *firstPin_)
        return Entered::same;
    mismatch_ = true;
    number_ = 1;
    firstPin_.reset();
    emit changed();
    return Entered::different;
}

void PinSetupStep::restart()
{
    // Forgotten even at step 1, where nothing visible changes and no signal is needed.
    firstPin_.reset();
    if (number_ == 1)
        return;
    number_ = 1;
    emit changed();
}

} // namespace torvel
