#pragma once
// The categories screen ("/categories"): one playlist section's categories
// in the user's order, with their hidden and lock states; moves, hiding,
// locks and the provider's order through the actions dialog, the row's
// buttons or (on a television) a move mode in which the arrows move the
// focused category. A move made in move mode changes only the shown order;
// placing the category writes that order once.

#include "ui/kit/screen_page.h"
#include "ui/settings/category_list_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class AllPlaylists;
class CatalogDatabase;
class CategoryPreferences;
class L10nTexts;
class ParentalController;
class ProviderContainer;
struct ManagedCategory;

class ManageCategoriesLabels {
    Q_GADGET
    QML_VALUE_TYPE(manageCategoriesLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString reset MEMBER reset CONSTANT)
    Q_PROPERTY(QString choosePlaylist MEMBER choosePlaylist CONSTANT)
    Q_PROPERTY(QString liveTv MEMBER liveTv CONSTANT)
    Q_PROPERTY(QString movies MEMBER movies CONSTANT)
    Q_PROPERTY(QString series MEMBER series CONSTANT)
    Q_PROPERTY(QString addFirstTitle MEMBER addFirstTitle CONSTANT)
    Q_PROPERTY(QString addFirstMessage MEMBER addFirstMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString noneTitle MEMBER noneTitle CONSTANT)
    Q_PROPERTY(QString noneMessage MEMBER noneMessage CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString moveUp MEMBER moveUp CONSTANT)
    Q_PROPERTY(QString moveDown MEMBER moveDown CONSTANT)
    Q_PROPERTY(QString moreActions MEMBER moreActions CONSTANT)
public:
    QString title;
    QString subtitle;
    QString reset;
    QString choosePlaylist;
    QString liveTv;
    QString movies;
    QString series;
    QString addFirstTitle;
    QString addFirstMessage;
    QString addPlaylist;
    QString noneTitle;
    QString noneMessage;
    QString back;
    QString moveUp;
    QString moveDown;
    QString moreActions;
    bool operator==(const ManageCategoriesLabels &) const = default;
};

// A chip of a category: "Hidden" or its lock.
class CategoryChip {
    Q_GADGET
    QML_VALUE_TYPE(categoryChip)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
public:
    QString key; // "hidden", "locked", "lockPaused", "adult"
    QString label;
    QString icon;
    QColor color;
    bool operator==(const CategoryChip &) const = default;
};

// A tab of the section bar: the section's name, its icon and label.
class CategorySectionTab {
    Q_GADGET
    QML_VALUE_TYPE(categorySectionTab)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
public:
    QString name; // "live", "movie" or "series"
    QString icon;
    QString label;
    bool operator==(const CategorySectionTab &) const = default;
};

// What a row (and the side panel) shows of a category.
class CategoryRowLook {
    Q_GADGET
    QML_VALUE_TYPE(categoryRowLook)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(QVariantList chips MEMBER chips CONSTANT)
    Q_PROPERTY(QString spokenLabel MEMBER spokenLabel CONSTANT)
    Q_PROPERTY(qreal opacity MEMBER opacity CONSTANT)
public:
    QString displayName;
    QString badge;
    QString countText;
    QVariantList chips; // CategoryChip values
    QString spokenLabel;
    qreal opacity = 1.0;
    bool operator==(const CategoryRowLook &) const = default;
};

// The side panel: the current category and the section's counts.
class CategoryPanelView {
    Q_GADGET
    QML_VALUE_TYPE(categoryPanelView)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(torvel::CategoryRowLook look MEMBER look CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)
    Q_PROPERTY(QString counts MEMBER counts CONSTANT)
    Q_PROPERTY(QString openLabel MEMBER openLabel CONSTANT)
    Q_PROPERTY(QString moveLabel MEMBER moveLabel CONSTANT)
    Q_PROPERTY(QVariant backLabel MEMBER backLabel CONSTANT)
public:
    bool shown = false;
    QString icon;
    CategoryRowLook look;
    QString hint;
    QString counts;
    QString openLabel;
    QString moveLabel;
    QVariant backLabel; // undefined for the standard "Back"
    bool operator==(const CategoryPanelView &) const = default;
};

class ManageCategoriesPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::ManageCategoriesLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(QString section READ sectionName NOTIFY changed)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY changed)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY changed)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    // Bumped on every change the looks depend on, so bindings read them again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(torvel::CategoryListModel *rows READ rows CONSTANT)

public:
    // The playlists could not be read, are loading or are none; the
    // categories could not be read or are loading; none or some to show.
    enum class Body { Error, Loading, NoPlaylist, CategoriesError, CategoriesLoading, Empty, List };
    Q_ENUM(Body)

    explicit ManageCategoriesPage(QObject *parent = nullptr);
    ~ManageCategoriesPage() override;

    Body body() const;
    bool tv() const { return tv_; }
    QString sectionName() const;
    bool hasPlaylist() const { return selectedPlaylistId().has_value(); }
    int playlistCount() const;
    QString playlistName() const;
    bool moving() const { return movingId_.has_value(); }
    int revision() const { return revision_; }
    CategoryListModel *rows() const { return model_; }
    std::optional<qint64> selectedPlaylistId() const;
    std::optional<qint64> movingId() const { return movingId_; }
    std::optional<qint64> focusedId() const { return focusedId_; }

    torvel::ManageCategoriesLabels labels() const;
    // The section bar's tabs (categorySectionTab values), in order.
    Q_INVOKABLE static QVariantList sectionTabs(torvel::L10nTexts *texts);
    Q_INVOKABLE torvel::CategoryRowLook rowLook(int index, torvel::L10nTexts *texts, int revision) const;
    Q_INVOKABLE torvel::CategoryPanelView panel(torvel::L10nTexts *texts, int revision) const;
    Q_INVOKABLE QString pillLabel(torvel::L10nTexts *texts, int revision) const;

    Q_INVOKABLE void choosePlaylist();
    Q_INVOKABLE void setSection(const QString &name);
    // Select on a row: places the moving one, else opens its actions.
    Q_INVOKABLE void activate(int index);
    // The remote's hold (television only): move mode for the row.
    Q_INVOKABLE void longPress(int index);
    Q_INVOKABLE void moveRow(int index, bool up);
    Q_INVOKABLE void openActions(int index);
    Q_INVOKABLE void rowFocused(int index);
    Q_INVOKABLE void resetOrder();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void retryCategories();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void closePage();
    // The page's keys before its items: taken only while a category moves.
    Q_INVOKABLE bool moveKey(int key, bool repeat);
    // A back request: ends move mode and keeps the page (true), else false.
    Q_INVOKABLE bool handleBack();

    // Move mode for a category; ends it (writing the shown order when it changed).
    void startMoving(qint64 id);
    void place();

signals:
    void changed();
    void revisionChanged();
    // The row to focus and bring into view (after a move or a watch).
    void focusRowRequested(int row);

protected:
    void start() override;
    void pageLocationChanged() override;

private:
    void watchPlaylists();
    void refollowCategories();
    void takeCategories(std::vector<ManagedCategory> stored);
    void categoriesFailed();
    void takeLocks(std::map<int, QStringList> locks);
    void rebuildRows();
    void step(bool up);
    void moveOnce(qint64 id, int move);
    void applyAction(qint64 id, int action);
    void afterSave(bool saved, const QList<qint64> &ids);
    void revealSoon(qint64 id);
    void touch();
    const ManagedCategory *categoryOf(qint64 id) const;
    int lockStateOf(const ManagedCategory &category) const;
    void saveShownOrder();

    std::optional<qint64> routePlaylistId_;
    std::optional<qint64> chosenPlaylistId_;
    int section_ = 0; // Section
    bool tv_ = false;
    std::shared_ptr<AllPlaylists> playlists_;
    bool playlistsUnreadable_ = false;
    std::shared_ptr<ActivePlaylistId> active_;
    bool activeKnown_ = false;
    std::optional<qint64> activeId_;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<CategoryPreferences> prefs_;
    std::shared_ptr<ParentalController> parental_;
    // The categories followed: of which playlist and section, and their state.
    std::optional<qint64> followedPlaylist_;
    int followedSection_ = -1;
    enum class Load { loading, ready, failed } categoriesLoad_ = Load::loading;
    std::vector<ManagedCategory> stored_;
    std::map<int, QStringList> locked_;
    std::optional<qint64> movingId_;
    std::optional<qint64> focusedId_;
    // The shown order differs from the stored one (a move not placed yet).
    bool dirty_ = false;
    int savesRunning_ = 0;
    // A saved order the watch has not brought back yet: it stays shown.
    bool awaitingSavedOrder_ = false;
    std::optional<qint64> revealAfterDelivery_;
    int revision_ = 0;
    CategoryListModel *model_ = nullptr;
};

} // namespace torvel
