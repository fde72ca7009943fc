// The page base: a page starts once, when QML has completed it, the
// container is known and its own inputs are; what it runs is applied only
// while it lives.

#include "frame/async/async_completer.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/kit/screen_page.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace torvel;

namespace screen_page_test {

// A page that counts the calls of its hooks and records the answers applied to it, so that the
// tests can tell a hook that ran once from one that ran twice.
class CountingPage : public ScreenPage {
public:
    // Stands for the page's own input, since canStart returns it. It is true at first, so tests
    // that don't care about inputs start without further steps.
    bool ready = true;
    int starts = 0;
    int locations = 0;
    int languages = 0;
    int disposals = 0;
    std::vector<int> applied;

    void offer(CompleterPtr answer)
    {
        // The callback touches the page's own list, which is only sound because run drops the
        // answers that arrive after dispose.
        run(answerOf(std::move(answer)), [this](int value) { applied.push_back(value); });
    }
    // Changing ready starts nothing by itself; a page has to ask again through tryStart when an
    // input arrives.
    void inputArrived() { tryStart(); }

protected:
    bool canStart() const override { return ready; }
    void start() override { ++starts; }
    void pageLocationChanged() override { ++locations; }
    void languageChanged() override { ++languages; }
    void disposing() override { ++disposals; }

private:
    // Static and given the completer by value, so the suspended coroutine holds what it needs and
    // never reads the page. A completer that yields no value gives -1.
    static QCoro::Task<int> answerOf(CompleterPtr answer)
    {
        const std::optional<QVariant> value = co_await awaitCompleter(std::move(answer));
        co_return value ? value->toInt() : -1;
    }
};

void settle() { QCoreApplication::processEvents(); }

TEST(ScreenPage, StartsOnceWhenCompleteWithItsContainerAndItsOwnInputs)
{
    ProviderContainer container;
    CountingPage page;
    page.ready = false;
    page.setPageLocation(QStringLiteral("/movies"));
    EXPECT_EQ(page.starts, 0) << "not before QML completed the object";
    page.componentComplete();
    EXPECT_EQ(page.starts, 0) << "no container: the object has no engine";
    page.setContainer(&container);
    page.inputArrived();
    EXPECT_EQ(page.starts, 0) << "its own input is not known yet";
    page.ready = true;
    page.inputArrived();
    EXPECT_EQ(page.starts, 1);
    EXPECT_TRUE(page.started());
    page.setPageLocation(QStringLiteral("/movies?sort=az"));
    page.inputArrived();
    EXPECT_EQ(page.starts, 1) << "a page starts once";
    // Both location changes are counted, the first from before the start: this hook does not wait
    // for the page to have started.
    EXPECT_EQ(page.locations, 2);
}

TEST(ScreenPage, ADisposedPageNeitherStartsNorAppliesAnswers)
{
    ProviderContainer container;
    CountingPage early;
    early.setContainer(&container);
    early.dispose();
    early.componentComplete();
    EXPECT_EQ(early.starts, 0);

    CountingPage page;
    page.setContainer(&container);
    page.componentComplete();
    // Both answers are requested while the page lives. Only the moment of completion, before or
    // after dispose, decides which one is applied.
    auto before = makeCompleter();
    auto after = makeCompleter();
    page.offer(before);
    page.offer(after);
    before->complete(QVariant(1));
    // Events must run before dispose, or the first answer could still be on its way and be dropped
    // too.
    settle();
    page.dispose();
    page.dispose();
    after->complete(QVariant(2));
    settle();
    EXPECT_EQ(page.applied, std::vector<int>{1});
    EXPECT_EQ(page.disposals, 1) << "dispose runs its hook once";
    EXPECT_TRUE(page.disposed());
}

TEST(ScreenPage, PageIdAndTextsAreOptionalInputs)
{
    CountingPage page;
    EXPECT_FALSE(page.pageId().isValid());
    EXPECT_EQ(page.l10n().language(), AppLanguage::en) << "English until QML sets the texts";
    page.setPageId(QVariant(42));
    EXPECT_EQ(page.pageNumber(), std::optional<quint64>(42));
    page.setPageId(QVariant());
    // An invalid variant clears the number again instead of leaving 42 behind.
    EXPECT_EQ(page.pageNumber(), std::nullopt);

    L10nTexts arabic(AppLanguage::ar, nullptr);
    page.setTexts(&arabic);
    page.setTexts(&arabic);
    // Setting the same texts a second time is no change, so the hook runs once for two calls.
    EXPECT_EQ(page.languages, 1);
    EXPECT_EQ(page.l10n().language(), AppLanguage::ar);
}

} // namespace screen_page_test
