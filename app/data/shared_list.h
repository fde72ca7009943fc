#pragma once
// An immutable list of values whose copies share its storage. The values sit
// in blocks that never change once made, so a list can be copied, cut to its
// first values or continued with more values without copying one value, and
// lists that share blocks may be read from different threads.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace torvel {

template <typename T>
class SharedList {
    struct Block {
        std::shared_ptr<const std::vector<T>> values;
        qsizetype start = 0; // index in the list of the block's first value
        qsizetype count = 0; // values of the block in the list, from its first
    };
    using Blocks = std::vector<Block>;

public:
    using value_type = T;
    using size_type = qsizetype;
    using const_reference = const T &;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        reference operator*() const { return (*(*blocks_)[block_].values)[index_ - (*blocks_)[block_].start]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            ++index_;
            const Block &b = (*blocks_)[block_];
            if (index_ == b.start + b.count && block_ + 1 < blocks_->size())
                ++block_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &o) const { return index_ == o.index_; }

    private:
        friend class SharedList;
        const_iterator(const Blocks *blocks, size_t block, qsizetype index)
            : blocks_(blocks), block_(block), index_(index)
        {}
        const Blocks *blocks_ = nullptr;
        size_t block_ = 0;
        qsizetype index_ = 0;
    };

    SharedList() = default;
    SharedList(std::vector<T> values) { *this = SharedList().appended(std::move(values)); }

    qsizetype size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T &operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size_);
        const Blocks &blocks = *blocks_;
        const auto after = std::upper_bound(blocks.begin(), blocks.end(), i,
                                            [](qsizetype index, const Block &b) { return index < b.start; });
        const Block &b = *(after - 1);
        return (*b.values)[i - b.start];
    }
    const T &at(qsizetype i) const { return (*this)[i]; }
    const T &front() const { return (*this)[0]; }
    const T &back() const { return (*this)[size_ - 1]; }

    const_iterator begin() const { return size_ == 0 ? end() : const_iterator(blocks_.get(), 0, 0); }
    const_iterator end() const { return const_iterator(blocks_.get(), 0, size_); }

    // The first n values (all of them when n is not less than the size),
    // sharing this list's blocks.
    SharedList first(qsizetype n) const
    {
        SharedList out = *this;
        out.size_ = std::clamp<qsizetype>(n, 0, size_);
        return out;
    }

    // This list followed by `more`, sharing this list's blocks.
    SharedList appended(std::vector<T> more) const
    {
        if (more.empty())
            return *this;
        auto blocks = std::make_shared<Blocks>();
        if (blocks_) {
            for (Block b : *blocks_) {
                if (b.start >= size_)
                    break;
                b.count = std::min(b.count, size_ - b.start);
                blocks->push_back(std::move(b));
            }
        }
        const qsizetype added = qsizetype(more.size());
        blocks->push_back(Block{std::make_shared<const std::vector<T>>(std::move(more)), size_, added});
        SharedList out;
        out.blocks_ = std::move(blocks);
        out.size_ = size_ + added;
        return out;
    }

    // Whether this list begins with o's values as o holds them (the same
    // blocks), so that it continues o without one value compared.
    bool continues(const SharedList &o) const
    {
        if (o.size_ == 0)
            return true;
        if (size_ < o.size_ || !blocks_ || !o.blocks_)
            return false;
        if (blocks_ == o.blocks_)
            return true;
        const Blocks &mine = *blocks_;
        const Blocks &theirs = *o.blocks_;
        for (size_t i = 0; i < theirs.size() && theirs[i].start < o.size_; ++i) {
            if (i >= mine.size() || mine[i].values != theirs[i].values || mine[i].start != theirs[i].start ||
                mine[i].count < std::min(theirs[i].count, o.size_ - theirs[i].start))
                return false;
        }
        return true;
    }

    // Equal values in the same order.
    bool operator==(const SharedList &o) const
    {
        if (size_ != o.size_)
            return false;
        return blocks_ == o.blocks_ || std::equal(begin(), end(), o.begin());
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
    std::shared_ptr<const Blocks> blocks_;
    qsizetype size_ = 0;
};

} // namespace torvel
