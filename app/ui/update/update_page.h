#pragma once
// The update page ("/update"): its two forms, by whether the update
// controller works, its texts in the language of `texts`, the Help and
// About tiles and its way out.

#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// "/update": with a working update controller its panel and the Help and
// About tiles, and back asks whether to close the application; without
// one, the latest-version message and Back.
class UpdatePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString helpLabel READ helpLabel NOTIFY changed)
    Q_PROPERTY(QString aboutLabel READ aboutLabel NOTIFY changed)
public:
    explicit UpdatePage(QObject *parent = nullptr) : ScreenPage(parent) {}
    // Back: pops when something lies beneath, else at "/home" asks before
    // closing the application, else goes to "/home".
    Q_INVOKABLE void back();

    bool working() const { return working_; }
    QString title() const;
    QString message() const;
    QString backLabel() const;
    QString helpLabel() const;
    QString aboutLabel() const;

    // Back and Escape before the page's items: with a working controller
    // they ask whether to close the application.
    Q_INVOKABLE bool handleKey(int key);
    // A back request (the mouse's back button): the same question.
    Q_INVOKABLE bool handleBack();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void openAbout();

signals:
    void changed();

protected:
    void start() override;
    void languageChanged() override { emit changed(); }

private:
    void askToExit();
    bool stillShown() const;
    void pushLocation(const QString &location);

    bool working_ = false;
    bool systemPackages_ = false; // the platform's packages bring updates
    bool asking_ = false;
};

} // namespace torvel
