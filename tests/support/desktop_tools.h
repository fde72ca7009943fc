#pragma once
// What the window tests do to the X display from outside a program: run a
// tool and read its output, and the place of an X window (xdotool).

#include <QRect>
#include <QString>
#include <QStringList>

namespace torvel::test {

// Runs the program to its end (at most 15 s); its exit code, -1 when it did
// not end. `out` receives its standard output.
int runTool(const QString &program, const QStringList &args, QString *out = nullptr);

// The place of the X window with this id on the screen; empty when unknown.
QRect xWindowGeometry(const QString &window);

} // namespace torvel::test
