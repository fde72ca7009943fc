#pragma once
// The page shown for a location that does not resolve: its texts in the
// language of `texts` and its two actions.

#include "frame/async/screen_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

class InvalidLinkActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY textsChanged)
    Q_PROPERTY(QString homeLabel READ homeLabel NOTIFY textsChanged)
public:
    using QObject::QObject;
    ~InvalidLinkActions() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    // Empty until `texts` is set.
    QString title() const;
    QString message() const;
    QString backLabel() const;
    QString homeLabel() const;

    // "Back": pops when something lies beneath, else at "/home" asks before
    // closing the application, else goes to "/home".
    Q_INVOKABLE void back();
    // "Home": goes to "/home".
    Q_INVOKABLE void home();

signals:
    void textsChanged();

private:
    // The page's language object, which QML may let go first.
    QPointer<L10nTexts> texts_;
    ScreenScope scope_;
};

} // namespace torvel
