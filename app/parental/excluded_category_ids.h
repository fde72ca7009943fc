#pragma once
// The categories of one playlist that parental control hides, as a value the
// screens follow: loading until the first set arrives, then the latest set.
// A failing watch keeps the last set and reports the failure; reread() starts
// the watch again (a screen's Retry). The catalog lists take the set through
// filter(), together with whether parental control is active.

// Kept free of the catalog's value headers: the generated meta-object code of
// every header is compiled in one file.

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <set>

namespace torvel {

class ParentalController;
struct ParentalFilter;

class ExcludedCategoryIds : public QObject {
    Q_OBJECT
public:
    // Starts following the controller's set for the playlist. The controller
    // must outlive this object.
    ExcludedCategoryIds(ParentalController &controller, qint64 playlistId, QObject *parent = nullptr);

    qint64 playlistId() const { return playlistId_; }
    // Whether a set has arrived (also after a later failure).
    bool hasValue() const { return value_.has_value(); }
    // The latest set; empty until one has arrived.
    std::set<qint64> value() const { return value_.value_or(std::set<qint64>{}); }
    // Whether the last attempt failed, and its message.
    bool failed() const { return failed_; }
    const QString &errorText() const { return errorText_; }
    // What the catalog lists leave out: parental control's state now and the
    // latest set.
    ParentalFilter filter() const;

    // Follows the set again from the start; the last set stays meanwhile.
    void reread();

signals:
    // A new set, a failure, or a reread that cleared the failure.
    void changed();

private:
    QCoro::Task<void> follow(std::weak_ptr<int> alive, unsigned run);
    void take(unsigned run, std::set<qint64> ids);
    void fail(unsigned run, QString message);

    ParentalController &controller_;
    const qint64 playlistId_;
    std::optional<std::set<qint64>> value_;
    bool failed_ = false;
    QString errorText_;
    // Each start of the watch has its number; a replaced watch stops at its
    // next value.
    unsigned run_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace torvel
