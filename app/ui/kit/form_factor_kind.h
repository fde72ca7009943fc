#pragma once
// The form factors as QML compares them (`UiServices.formFactor ===
// FormFactor.Tv`) and passes them to C++, in the order of FormFactor.

#include "frame/device_profile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class FormFactorKind : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FormFactor)
    QML_UNCREATABLE("FormFactor only names the form factors")
public:
    enum class Kind { Tv, Phone, Desktop };
    Q_ENUM(Kind)

    static Kind of(FormFactor formFactor) { return Kind(int(formFactor)); }
    static FormFactor formFactorOf(Kind kind) { return FormFactor(int(kind)); }
};
static_assert(int(FormFactorKind::Kind::Tv) == int(FormFactor::tv) &&
              int(FormFactorKind::Kind::Phone) == int(FormFactor::phone) &&
              int(FormFactorKind::Kind::Desktop) == int(FormFactor::desktop));

} // namespace torvel
