#pragma once
// Texts copied out of one playlist line into one shared block of memory: the
// values of an #EXTINF line cost one allocation together instead of one each.

#include <QString>
#include <QStringView>

#include <cstring>

namespace torvel::m3u {

// Each text handed out is an ordinary QString of its own: terminated, copied
// and changed as any other (a change to a shared one copies it first). They
// hold the block together with their reference counts; the block is freed
// with the last of them. Texts that no longer fit get their own memory.
class LineTexts {
public:
    LineTexts() = default;
    // `capacity`: the units the texts will take, a terminator each included.
    explicit LineTexts(qsizetype capacity) : capacity_(capacity) {}
    LineTexts(const LineTexts &) = delete;
    LineTexts &operator=(const LineTexts &) = delete;

    // Starts a new block of `capacity` units; the texts handed out keep the
    // old one.
    void reset(qsizetype capacity)
    {
        block_ = QStringPrivate();
        capacity_ = capacity;
        used_ = 0;
    }

    QString copy(QStringView text)
    {
        QString out;
        copyInto(out, text);
        return out;
    }
    // The same into `out`, a null text: the copy is made where it stays, with
    // no moved-from text left to destroy.
    [[gnu::always_inline]] void copyInto(QString &out, QStringView text)
    {
        const qsizetype n = text.size();
        char16_t *begin = n == 0 ? nullptr : place(n);
        if (!begin) {
            out = text.toString();
            return;
        }
        copyUnits(begin, text.utf16(), n);
        begin[n] = u'\0';
        block_.d->ref(); // one more reference to the block
        QStringPrivate &part = out.data_ptr();
        part.d = block_.d;
        part.ptr = begin;
        part.size = n;
    }
    // The text of `head` followed by `tail`. Inlined where called: a key's
    // constant head is then copied as one word, and its checks fold away.
    [[gnu::always_inline]] QString copyJoined(QStringView head, QStringView tail)
    {
        const qsizetype n = head.size() + tail.size();
        char16_t *begin = n == 0 ? nullptr : place(n);
        if (!begin) {
            QString own;
            own.reserve(n);
            return own.append(head).append(tail);
        }
        copyUnits(begin, head.utf16(), head.size());
        copyUnits(begin + head.size(), tail.utf16(), tail.size());
        return handOut(begin, n);
    }

private:
    // Room for `n` units and a terminator in the block, or null when they do
    // not fit (or the block cannot be had).
    [[gnu::always_inline]] char16_t *place(qsizetype n)
    {
        if (used_ + n + 1 > capacity_ || (!block_.d && !startBlock()))
            return nullptr;
        char16_t *begin = block_.data() + used_;
        used_ += n + 1;
        return begin;
    }
    // Copies n units. Values and keys are mostly short: they are moved in a
    // few words, the last ones overlapping, rather than through a call.
    [[gnu::always_inline]] static void copyUnits(char16_t *to, const char16_t *from, qsizetype n)
    {
        if (n > 64) {
            std::memcpy(to, from, size_t(n) * sizeof(char16_t));
        } else if (n >= 8) {
            for (qsizetype i = 0; i + 8 < n; i += 8)
                std::memcpy(to + i, from + i, 16);
            std::memcpy(to + n - 8, from + n - 8, 16);
        } else if (n >= 4) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 4, from + n - 4, 8);
        } else if (n >= 2) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 2, from + n - 2, 4);
        } else if (n == 1) {
            to[0] = from[0];
        }
    }
    // Allocates the block for its first text, out of line: once a line.
    [[gnu::noinline]] bool startBlock()
    {
        block_ = QStringPrivate(QTypedArrayData<char16_t>::allocate(capacity_));
        return block_.d;
    }
    // The text of the `n` units written at `begin`, terminated.
    QString handOut(char16_t *begin, qsizetype n)
    {
        begin[n] = u'\0';
        QStringPrivate part(block_); // one more reference to the block
        part.setBegin(begin);
        part.size = n;
        return QString(std::move(part));
    }

    QStringPrivate block_; // its size stays 0: the texts are its users
    qsizetype capacity_ = 0;
    qsizetype used_ = 0;
};

} // namespace torvel::m3u
