#pragma once
// The help page ("/help"): the introduction, the quick fix for a black or
// frozen picture, the nine questions that open in place, the diagnostics
// card over the report job, the row to the device information page and the
// contact card. The page decides every text, the columns by width, what
// each button opens and how the report's box scrolls; it keeps the
// questions' open states for as long as it lives. Opening it starts a fresh
// report; leaving it drops that report.

#include "ui/help/about_page.h"
#include "ui/kit/text_actions.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <memory>

namespace torvel {

class AppLocalizations;
class DiagnosticsTextJob;
class L10nTexts;
class ProviderContainer;

// The questions in their order, each with its answer, its link's label
// (empty for none) and whether it is open.
class HelpFaqModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the help page's questions are HelpPage.faq")
public:
    static constexpr int kCount = 9;
    enum Role { QuestionRole = Qt::UserRole + 1, AnswerRole, LinkLabelRole, ExpandedRole };

    explicit HelpFaqModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kCount; }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLocalizations(const AppLocalizations &l10n);
    bool expanded(int row) const { return row >= 0 && row < kCount && open_[size_t(row)]; }
    void toggle(int row);

private:
    const AppLocalizations *l10n_ = nullptr;
    std::array<bool, kCount> open_{};
};

// Runs a copy or share action on the diagnostics text and tells its
// outcome: "Diagnostics copied" after a success when `confirm` is set, the
// failure notice after a failure, each only where the container has a
// snackbar (a container whose snackbar cannot be read has none). The
// language and the snackbar are taken before the action starts; a failure
// goes no further.
QCoro::Task<void> runDiagnosticsAction(ProviderContainer &container, const AppLocalizations &l10n, TextAction action,
                                       QString text, bool confirm);

class HelpPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    // Share is offered where the platform has a share sheet, never on a
    // television.
    Q_PROPERTY(bool shareShown READ shareShown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString introTitle READ introTitle NOTIFY changed)
    Q_PROPERTY(QString introText READ introText NOTIFY changed)
    Q_PROPERTY(QString quickFixTitle READ quickFixTitle NOTIFY changed)
    Q_PROPERTY(QString quickFixText READ quickFixText NOTIFY changed)
    // The four steps' texts in order.
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString openDecoderLabel READ openDecoderLabel NOTIFY changed)
    Q_PROPERTY(QString faqTitle READ faqTitle NOTIFY changed)
    Q_PROPERTY(torvel::HelpFaqModel *faq READ faq CONSTANT)
    Q_PROPERTY(QString diagnosticsTitle READ diagnosticsTitle NOTIFY changed)
    Q_PROPERTY(QString diagnosticsMessage READ diagnosticsMessage NOTIFY changed)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)
    Q_PROPERTY(QString shareLabel READ shareLabel NOTIFY changed)
    Q_PROPERTY(QString deviceInfoTitle READ deviceInfoTitle NOTIFY changed)
    Q_PROPERTY(QString deviceInfoSubtitle READ deviceInfoSubtitle NOTIFY changed)
    // The report's state: "loading", "failed" or "text".
    Q_PROPERTY(QString reportState READ reportState NOTIFY reportChanged)
    Q_PROPERTY(QString reportText READ reportText NOTIFY reportChanged)
    // Copy and Share work only while the text is there.
    Q_PROPERTY(bool reportReady READ reportReady NOTIFY reportChanged)

public:
    explicit HelpPage(QObject *parent = nullptr);
    ~HelpPage() override;
    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return core_.texts(); }
    void setTexts(L10nTexts *texts);
    bool tv() const { return tv_; }
    bool shareShown() const { return !tv_ && shareSheet_; }
    QString title() const;
    QString subtitle() const;
    QString introTitle() const;
    QString introText() const;
    QString quickFixTitle() const;
    QString quickFixText() const;
    QStringList steps() const;
    QString openDecoderLabel() const;
    QString faqTitle() const;
    HelpFaqModel *faq() { return &faq_; }
    QString diagnosticsTitle() const;
    QString diagnosticsMessage() const;
    QString copyLabel() const;
    QString shareLabel() const;
    QString deviceInfoTitle() const;
    QString deviceInfoSubtitle() const;
    QString reportState() const;
    QString reportText() const;
    bool reportReady() const;

    // The number of the step at `index` (from 0), in a left-to-right isolate.
    Q_INVOKABLE QString stepNumber(int index) const;
    Q_INVOKABLE bool twoColumns(qreal width) const;
    Q_INVOKABLE qreal startColumnWidth(qreal width) const;
    Q_INVOKABLE qreal endColumnWidth(qreal width) const;
    // Where Up or Down (`key`) scrolls the report's text inside its box of
    // height `view`, shown from `offset`, `contentHeight` high; NaN when the
    // key is to move the focus on.
    Q_INVOKABLE qreal reportScrollTarget(int key, qreal view, qreal offset, qreal contentHeight) const;

    Q_INVOKABLE void toggleFaq(int row);
    Q_INVOKABLE void openFaqLink(int row);
    Q_INVOKABLE void openDecoderSettings();
    Q_INVOKABLE void openDeviceInfo();
    Q_INVOKABLE void retryReport();
    Q_INVOKABLE void copyReport();
    Q_INVOKABLE void shareReport();

signals:
    void changed();
    void reportChanged();

private:
    void followReport();
    void runAction(const Provider<TextAction> &provider, bool confirm);

    HelpPageCore core_;
    HelpFaqModel faq_;
    ProviderContainer *container_ = nullptr;
    bool tv_ = false;
    bool shareSheet_ = false;
    std::shared_ptr<DiagnosticsTextJob> job_;
    QMetaObject::Connection jobConnection_;
};

} // namespace torvel
