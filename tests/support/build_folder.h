#pragma once
// The build folder the tests were built in (its programs, screenshots and
// outputs). Only build_folder.cpp knows it, so that every other file of the
// tests compiles alike in the plain and the sanitizer build.

#include <QString>

namespace torvel::test {

QString buildFolder();

} // namespace torvel::test
