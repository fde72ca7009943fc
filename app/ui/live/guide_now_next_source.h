#pragma once
// The focused-channel loader's source over the guide's reader: the imported
// guide, else the provider's short guide.

#include "guide/focused_now_next.h"
#include "ui/live/now_next.h"

#include <memory>

namespace torvel {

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

} // namespace torvel
