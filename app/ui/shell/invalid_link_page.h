#pragma once
// The page shown for a location that does not resolve: its texts in the
// language of `texts` and its two actions.

#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class InvalidLinkPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY textsChanged)
    Q_PROPERTY(QString homeLabel READ homeLabel NOTIFY textsChanged)
public:
    using ScreenPage::ScreenPage;
    ~InvalidLinkPage() override;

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
};

} // namespace torvel
