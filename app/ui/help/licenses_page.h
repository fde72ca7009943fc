#pragma once
// The licences page ("/about/licenses"): the notices of the libraries the
// program uses (library_notices.h) in a list, and the texts of the chosen
// one as paragraphs. From 840 wide the list stands beside the text; below,
// the text replaces the list and Back returns to it with the row focused.
// The text is loaded each time an entry opens; a failure shows the error
// with Retry.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "frame/provider_container.h"
#include "ui/focus/watch_list_model.h"
#include "ui/help/library_notices.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace torvel {

class PackageInfoFeed;
class L10nTexts;

// How the page reads an entry's text (the tests replace it).
struct NoticeTextSource {
    std::function<QCoro::Task<NoticeText>(LibraryNotice)> load;
};
const Provider<NoticeTextSource> &noticeTextSourceProvider();

// One paragraph of the shown text; `entry` tells the texts of two entries
// apart, so that opening another entry starts its list afresh.
struct NoticeParagraphRow {
    int entry = -1;
    int index = 0;
    QString text;
    bool operator==(const NoticeParagraphRow &) const = default;
};

// The list stands beside the text from this width.
inline constexpr qreal kLicensesSideBySideWidth = 840;
inline constexpr qreal kLicensesListWidth = 320;

// Which part of the page shows: both side by side, or (narrower) the list,
// or the text while an entry is being read.
struct LicensesLayout {
    bool sideBySide = false;
    bool listShown = true;
    bool textShown = false;
    bool operator==(const LicensesLayout &) const = default;
};
LicensesLayout licensesLayoutFor(qreal width, bool reading);

class LicensesLabels {
    Q_GADGET
    QML_VALUE_TYPE(licensesLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString appName MEMBER appName CONSTANT)
    Q_PROPERTY(QString licenceLine MEMBER licenceLine CONSTANT)
    Q_PROPERTY(QString choose MEMBER choose CONSTANT)
    Q_PROPERTY(QString unreadable MEMBER unreadable CONSTANT)
public:
    QString title;
    QString appName;
    QString licenceLine;
    // The text side while no entry is open.
    QString choose;
    // The error's message when a text cannot be read.
    QString unreadable;
    bool operator==(const LicensesLabels &) const = default;
};

class LicensesPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::LicensesLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *entries READ entries CONSTANT)
    // The open entry's paragraphs (a new model for each opening), or null.
    Q_PROPERTY(torvel::WatchListModelBase *paragraphs READ paragraphs NOTIFY openChanged)
    // The open entry's row, -1 for none.
    Q_PROPERTY(int openIndex READ openIndex NOTIFY openChanged)
    Q_PROPERTY(QString openTitle READ openTitle NOTIFY openChanged)
    // The page's width, given by QML; the layout follows it.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY layoutChanged REQUIRED)
    Q_PROPERTY(bool sideBySide READ sideBySide NOTIFY layoutChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY layoutChanged)
    Q_PROPERTY(bool textShown READ textShown NOTIFY layoutChanged)
    // The version label in a left-to-right isolate; empty while unknown.
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionChanged)
    Q_PROPERTY(bool tv READ tv CONSTANT)

public:
    explicit LicensesPage(QObject *parent = nullptr);
    ~LicensesPage() override;

    WatchListModelBase *entries() const { return entries_; }
    WatchListModelBase *paragraphs() const { return paragraphs_; }
    int openIndex() const { return open_; }
    QString openTitle() const;
    qreal width() const { return width_; }
    void setWidth(qreal width);
    bool sideBySide() const { return layout().sideBySide; }
    bool listShown() const { return layout().listShown; }
    bool textShown() const { return layout().textShown; }
    QString versionText() const { return versionText_; }
    bool tv() const { return tv_; }

    torvel::LicensesLabels labels() const;
    // Opens entry `index` and loads its text.
    Q_INVOKABLE void open(int index);
    // Loads the open entry's text again.
    Q_INVOKABLE void retry();
    // Back on the text alone returns to the list (true); otherwise false,
    // and the page goes back as the About pages do.
    Q_INVOKABLE bool handleBack();

signals:
    void openChanged();
    void layoutChanged();
    void versionChanged();
    // The list should focus this row (after Back from the text).
    void focusEntryRequested(int row);

protected:
    void start() override;

private:
    LicensesLayout layout() const { return licensesLayoutFor(width_, reading_); }
    void setReading(bool reading);
    void readVersion();

    std::shared_ptr<NoticeTextSource> source_;
    std::shared_ptr<PackageInfoFeed> package_;
    WatchListModel<LibraryNotice> *entries_ = nullptr;
    WatchListModel<NoticeParagraphRow> *paragraphs_ = nullptr;
    int open_ = -1;
    bool reading_ = false;
    qreal width_ = 0;
    QString versionText_;
    bool tv_ = false;
};

} // namespace torvel
