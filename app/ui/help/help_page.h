#pragma once
// The help page ("/help"): the introduction, the quick fix for a black or
// frozen picture, the nine questions that open in place, the diagnostics
// card over the report job, the row to the device information page and the
// contact card. The page decides every text, the columns by width, what
// each button opens and how the report's box scrolls; it keeps the
// questions' open states for as long as it lives. Opening it starts a fresh
// report; leaving it drops that report.

#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "ui/help/about_page.h"
#include "ui/kit/screen_page.h"
#include "ui/kit/text_actions.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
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

// The help page's fixed texts, one value per language.
class HelpPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(helpPageTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString introTitle MEMBER introTitle CONSTANT)
    Q_PROPERTY(QString introText MEMBER introText CONSTANT)
    Q_PROPERTY(QString quickFixTitle MEMBER quickFixTitle CONSTANT)
    Q_PROPERTY(QString quickFixText MEMBER quickFixText CONSTANT)
    // The four steps' texts in order.
    Q_PROPERTY(QStringList steps MEMBER steps CONSTANT)
    Q_PROPERTY(QString openDecoderLabel MEMBER openDecoderLabel CONSTANT)
    Q_PROPERTY(QString faqTitle MEMBER faqTitle CONSTANT)
    Q_PROPERTY(QString diagnosticsTitle MEMBER diagnosticsTitle CONSTANT)
    Q_PROPERTY(QString diagnosticsMessage MEMBER diagnosticsMessage CONSTANT)
    Q_PROPERTY(QString copyLabel MEMBER copyLabel CONSTANT)
    Q_PROPERTY(QString shareLabel MEMBER shareLabel CONSTANT)
    Q_PROPERTY(QString deviceInfoTitle MEMBER deviceInfoTitle CONSTANT)
    Q_PROPERTY(QString deviceInfoSubtitle MEMBER deviceInfoSubtitle CONSTANT)
public:
    QString title, subtitle, introTitle, introText, quickFixTitle, quickFixText;
    QStringList steps;
    QString openDecoderLabel, faqTitle, diagnosticsTitle, diagnosticsMessage, copyLabel, shareLabel, deviceInfoTitle,
        deviceInfoSubtitle;
    bool operator==(const HelpPageTexts &) const = default;
    static HelpPageTexts make(const AppLocalizations &l10n);
    static const HelpPageTexts &of(const L10nTexts *texts);
};

class HelpPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::HelpPageTexts labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    // Share is offered where the platform has a share sheet, never on a
    // television.
    Q_PROPERTY(bool shareShown READ shareShown NOTIFY changed)
    Q_PROPERTY(torvel::HelpFaqModel *faq READ faq CONSTANT)
    Q_PROPERTY(torvel::HelpPage::ReportState reportState READ reportState NOTIFY reportChanged)
    Q_PROPERTY(QString reportText READ reportText NOTIFY reportChanged)
    // Copy and Share work only while the text is there.
    Q_PROPERTY(bool reportReady READ reportReady NOTIFY reportChanged)

public:
    enum class ReportState { Loading, Failed, Text };
    Q_ENUM(ReportState)

    explicit HelpPage(QObject *parent = nullptr);
    ~HelpPage() override;

    HelpPageTexts labels() const { return HelpPageTexts::of(texts()); }
    bool tv() const { return tv_; }
    bool shareShown() const { return !tv_ && shareSheet_; }
    HelpFaqModel *faq() { return &faq_; }
    ReportState reportState() const;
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

protected:
    void start() override;
    void languageChanged() override;

private:
    void followReport();
    void runAction(const Provider<TextAction> &provider, bool confirm);

    HelpFaqModel faq_;
    bool tv_ = false;
    bool shareSheet_ = false;
    std::shared_ptr<DiagnosticsTextJob> job_;
    QMetaObject::Connection jobConnection_;
};

} // namespace torvel
