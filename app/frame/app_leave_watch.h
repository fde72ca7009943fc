#pragma once
// Tells when the user leaves the application: the application becomes
// hidden or suspended, or one of its windows is minimised or hidden. (A
// desktop has no "paused" state; a minimised window is the nearest thing.)
// And when the user comes back: the application is active again, or a
// window it left is restored or shown again.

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
    void returned();

private:
    bool away_ = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace torvel
