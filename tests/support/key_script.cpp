/*
 * Plays a script of key names into a window: each word is resolved to a Qt key code, first through
 * a table and then as a single character, and clicked before the next word is read.
 */
#include "support/key_script.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel::test {

namespace {

struct KeyName {
    const char *name;
    int key;
};

constexpr KeyName kKeys[] = {
    {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},
    {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},
    {"Return", Qt::Key_Return},
    {"Enter", Qt::Key_Enter},
    {"Space", Qt::Key_Space},
    {"Escape", Qt::Key_Escape},
    {"Back", Qt::Key_Back},
    {"Tab", Qt::Key_Tab},
    {"Backtab", Qt::Key_Backtab},
    {"Select", Qt::Key_Select},
    {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},
    {"PageUp", Qt::Key_PageUp},
    {"PageDown", Qt::Key_PageDown},
    {"MediaPlay", Qt::Key_MediaPlay},
    {"MediaPause", Qt::Key_MediaPause},
    {"Backspace", Qt::Key_Backspace},
    {"Delete", Qt::Key_Delete},
};

} // namespace

void KeyScript::press(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window_, Qt::Key(key), modifiers);
    // Runs events the click has queued, so their effects are in place before the next key.
    QCoreApplication::processEvents();
}

bool KeyScript::send(const QString &script)
{
    for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int key = 0;
        for (const auto &k : kKeys) {
            if (word == QLatin1String(k.name))
                key = k.key;
        }
        // Only the key code is kept, so "a" and "A" both click Qt::Key_A without Shift.
        if (!key && word.size() == 1)
            key = QKeySequence(word)[0].key();
        // Earlier words have already been pressed: "Down Foo" clicks Down, then returns false.
        if (!key) {
            ADD_FAILURE() << "unknown key name " << word.toStdString();
            return false;
        }
        press(key);
    }
    return true;
}

} // namespace torvel::test
