/*
 * Collects the digits of a PIN page: typing and removing both end in setDigits(), which cuts,
 * stores and announces the text and emits completed() on the fourth digit, until end() closes the
 * entry for good.
 */
#include "ui/settings/pin_code_entry.h"

#include "ui/settings/pin_prompt.h"

namespace torvel {

PinCodeEntry::PinCodeEntry(QObject *parent) : QObject(parent) {}

void PinCodeEntry::setDigitsEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit changed();
}

void PinCodeEntry::setDigits(const QString &text)
{
    if (ended_)
        return;
    QString next = text.left(kDigits);
    // The same four digits set twice complete only once; clear() or markWrong() has to empty them
    // before the same PIN counts again.
    if (next == digits_)
        return;
    digits_ = std::move(next);
    emit changed();
    // Four digits set while the keys are off are kept but not completed, and turning the keys on
    // later does not complete them.
    if (digits_.size() == kDigits && enabled_)
        emit completed(digits_);
}

void PinCodeEntry::typeDigit(const QString &digit)
{
    if (ended_ || !enabled_)
        return;
    if (const std::optional<QString> next = withTypedPinDigit(digits_, digit))
        setDigits(*next);
}

void PinCodeEntry::removeDigit()
{
    if (ended_ || !enabled_ || digits_.isEmpty())
        return;
    setDigits(digits_.chopped(1));
}

bool PinCodeEntry::handleKey(int key, int modifiers)
{
    // Shortcuts are left to others, so Control with a digit types nothing.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (const std::optional<QChar> digit = pinDigitOfKey(key)) {
        typeDigit(QString(*digit));
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        removeDigit();
        return true;
    }
    return false;
}

void PinCodeEntry::clear()
{
    if (digits_.isEmpty())
        return;
    digits_.clear();
    emit changed();
}

void PinCodeEntry::markWrong()
{
    // A count and not a flag, so two wrong entries in a row are two separate changes.
    ++errorGeneration_;
    digits_.clear();
    emit changed();
}

void PinCodeEntry::end()
{
    // Set before clear(), so a listener to its signal can no longer type.
    ended_ = true;
    clear();
}

} // namespace torvel
