#pragma once
// The live screens' now/next sources over the guide's reads: the focused
// channel (the imported guide, else the provider's short guide) and the
// window of channels read together with their guide icons.

#include "guide/focused_now_next.h"
#include "ui/live/live_sources.h"
#include "ui/live/now_next.h"

#include <memory>

namespace torvel {

class CatalogDatabase;
class NowNextOverlayLoader;

class GuideNowNextSource : public NowNextSource {
public:
    explicit GuideNowNextSource(std::shared_ptr<FocusedNowNextReader> reader) : reader_(std::move(reader)) {}
    ~GuideNowNextSource() override;

    // A superseded read gives `unavailable`, which the loader drops by its generation.
    QCoro::Task<NowNextResult> read(qint64 playlistId, Channel channel) override;
    void cancelRead() override { reader_->cancel(); }
    // Empties the short-guide cache and refuses later reads.
    void dispose() { reader_->dispose(); }

private:
    std::shared_ptr<FocusedNowNextReader> reader_;
};

// The window's now/next follows the guide links, the sources, the live
// section's generation and "epgOverrideAll"; each stream and icon read holds
// the overlay and the database until it ends.
class GuideNowNextWindowSource : public NowNextWindowSource {
public:
    GuideNowNextWindowSource(std::shared_ptr<NowNextOverlayLoader> overlay, std::shared_ptr<CatalogDatabase> db)
        : overlay_(std::move(overlay)), db_(std::move(db))
    {}
    QCoro::AsyncGenerator<QHash<QString, NowNext>> watchWindow(qint64 playlistId, QStringList keys) override;
    QCoro::Task<QHash<QString, QString>> loadGuideIcons(qint64 playlistId, QStringList keys) override;

private:
    std::shared_ptr<NowNextOverlayLoader> overlay_;
    std::shared_ptr<CatalogDatabase> db_;
};

} // namespace torvel
