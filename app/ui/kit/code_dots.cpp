/*
 * Runs the shake of the code dots and publishes its sideways offset. setErrorGeneration() asks the
 * codeDotsShake() rule whether to shake and starts an animation made on first need; its ticks set
 * the offset, and both its end and reduce motion return it to 0.
 */
#include "ui/kit/code_dots.h"

#include "ui/kit/kit_rules.h"

namespace torvel {

CodeDotsShake::CodeDotsShake(QObject *parent) : QObject(parent) {}

CodeDotsShake::~CodeDotsShake() = default;

bool CodeDotsShake::running() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void CodeDotsShake::setErrorGeneration(int generation)
{
    const int previous = generation_;
    generation_ = generation;
    // The first value is where the control starts, not a new rejection.
    const bool first = !initialised_;
    initialised_ = true;
    if (previous != generation)
        emit errorGenerationChanged();
    // The generation is stored and announced even when no shake follows.
    if (first || !codeDotsShake(previous, generation, reduceMotion_))
        return;
    if (!animation_) {
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(kCodeShakeMs);
        connect(animation_.get(), &QVariantAnimation::valueChanged, this,
                [this](const QVariant &t) { setOffset(codeShakeOffset(t.toReal())); });
        connect(animation_.get(), &QVariantAnimation::finished, this, [this] {
            setOffset(0);
            emit runningChanged();
        });
    }
    // start() does nothing on a running animation, so a rejection in mid-shake needs the stop to
    // begin again.
    animation_->stop();
    ++shakes_;
    animation_->start();
    emit runningChanged();
}

void CodeDotsShake::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    if (reduceMotion_ && animation_) {
        // Read before the reset, because running() is false without an animation.
        const bool wasRunning = running();
        animation_.reset();
        setOffset(0);
        if (wasRunning)
            emit runningChanged();
    }
    emit reduceMotionChanged();
}

void CodeDotsShake::seek(qreal t)
{
    if (running())
        animation_->setCurrentTime(int(t * kCodeShakeMs));
}

void CodeDotsShake::setOffset(qreal offset)
{
    // qFuzzyCompare is relative and unfit for comparing with 0, hence the shift by 1.
    if (qFuzzyCompare(offset_ + 1, offset + 1))
        return;
    offset_ = offset;
    emit offsetChanged();
}

} // namespace torvel
