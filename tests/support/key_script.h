#pragma once
// Keys sent into a window as a user would press them: a script of key names
// separated by spaces ("Down Down Return Escape"), each pressed and released
// in turn, the event loop running after each.

#include <QString>

class QQuickWindow;

namespace torvel::test {

class KeyScript {
public:
    explicit KeyScript(QQuickWindow *window) : window_(window) {}
    // Returns false (and records a test failure) for an unknown key name.
    bool send(const QString &script);
    // One key by its Qt key code.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    QQuickWindow *window_;
};

} // namespace torvel::test
