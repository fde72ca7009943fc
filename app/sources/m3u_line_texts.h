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
        const qsizetype n = text.size();
        char16_t *begin = n == 0 ? nullptr : place(n);
        if (!begin)
            return text.toString();
        std::memcpy(begin, text.utf16(), size_t(n) * sizeof(char16_t));
        return handOut(begin, n);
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
        copyShort(begin, head.utf16(), head.size());
        copyShort(begin + head.size(), tail.utf16(), tail.size());
        return handOut(begin, n);
    }

private:
    // Units copied four at a time, the last four ending at the end: the
    // short texts joined here (keys) take longer through a library call.
    static void copyShort(char16_t *to, const char16_t *from, qsizetype n)
    {
        if (n < 4) {
            for (qsizetype i = 0; i < n; ++i)
                to[i] = from[i];
            return;
        }
        for (qsizetype i = 0; i + 4 < n; i += 4)
            std::memcpy(to + i, from + i, 4 * sizeof(char16_t));
        std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(char16_t));
    }
    // Room for `n` units and a terminator in the block, or null when they do
    // not fit (or the block cannot be had).
    char16_t *place(qsizetype n)
    {
        if (used_ + n + 1 > capacity_)
            return nullptr;
        if (!block_.d) {
            block_ = QStringPrivate(QTypedArrayData<char16_t>::allocate(capacity_));
            if (!block_.d)
                return nullptr;
        }
        char16_t *begin = block_.data() + used_;
        used_ += n + 1;
        return begin;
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
