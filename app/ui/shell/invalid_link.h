#pragma once
// The page shown for a location that does not resolve: its texts in the
// current language and its two actions.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

class InvalidLinkActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    ~InvalidLinkActions() override;

    // "title", "message", "back" or "home".
    Q_INVOKABLE QString text(torvel::L10nTexts *texts, const QString &name) const;
    // "Back": pops when something lies beneath, else at "/home" asks before
    // closing the application, else goes to "/home".
    Q_INVOKABLE void back();
    // "Home": goes to "/home".
    Q_INVOKABLE void home();
};

} // namespace torvel
