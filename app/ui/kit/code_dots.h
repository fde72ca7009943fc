#pragma once
// The shake of the code dots: 300 ms, the row moved sideways by
// codeShakeOffset(t), run once whenever the error generation changes to a
// new value above 0. Under reduce motion nothing shakes.

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class CodeDotsShake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int errorGeneration READ errorGeneration WRITE setErrorGeneration NOTIFY errorGenerationChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // How many shakes started.
    Q_PROPERTY(int shakes READ shakes NOTIFY runningChanged)

public:
    explicit CodeDotsShake(QObject *parent = nullptr);
    ~CodeDotsShake() override;

    int errorGeneration() const { return generation_; }
    void setErrorGeneration(int generation);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    qreal offset() const { return offset_; }
    bool running() const;
    int shakes() const { return shakes_; }
    // Moves a running shake to t (0..1); for tests.
    void seek(qreal t);

signals:
    void errorGenerationChanged();
    void reduceMotionChanged();
    void offsetChanged();
    void runningChanged();

private:
    void setOffset(qreal offset);

    int generation_ = 0;
    bool reduceMotion_ = false;
    bool initialised_ = false;
    qreal offset_ = 0;
    int shakes_ = 0;
    std::unique_ptr<QVariantAnimation> animation_;
};

} // namespace torvel
