#pragma once
// Tells when the user leaves the application: the application becomes
// hidden or suspended, or one of its windows is minimised or hidden. (A
// desktop has no "paused" state; a minimised window is the nearest thing.)

#include <QObject>

namespace torvel {

class AppLeaveWatch : public QObject {
    Q_OBJECT
public:
    // Watches the running application; without a GUI application it never fires.
    explicit AppLeaveWatch(QObject *parent = nullptr);
    ~AppLeaveWatch() override;

signals:
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace torvel
