#pragma once
// Headless Chromium driven over the DevTools protocol on a pipe (its file
// descriptors 3 and 4): open a page, run script in it, hand a file to a
// file input and take a screenshot. While it waits for an answer the Qt
// event loop keeps running, so servers of the test process answer the page.

#include "frame/json.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <map>
#include <memory>

namespace torvel::test {

class TempDir;

class HeadlessChromium {
public:
    // `language` is what the browser asks pages for ("fr", "ar", "en").
    explicit HeadlessChromium(const QString &language);
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium &) = delete;
    HeadlessChromium &operator=(const HeadlessChromium &) = delete;

    // Whether a browser is installed and started.
    bool started() const { return pid_ > 0 && !session_.isEmpty(); }
    static QString program();

    void open(const QString &url);
    // The script's value (returned by value); null on an exception.
    Json evaluate(const QString &script);
    QString text(const QString &script);
    // Waits until the script's value is true.
    bool waitFor(const QString &script);
    void setFile(const QString &selector, const QString &path);
    // Text typed into the element of `selector`, as a keyboard enters it
    // (the element focused, then the text inserted: the page sees its
    // input events); false when there is no such element.
    bool typeInto(const QString &selector, const QString &text);
    void screenshot(const QString &name);
    // Downloads the pages start are saved in this folder.
    void allowDownloads(const QString &folder);

private:
    Json call(const QString &method, Json params, bool inSession = true);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    QByteArray buffer_;
    // Answers read while waiting for another one, by id.
    std::map<int, Json> answers_;
    QString session_;
    std::unique_ptr<TempDir> profile_;
};

} // namespace torvel::test
