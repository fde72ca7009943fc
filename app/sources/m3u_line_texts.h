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
    // `capacity`: the units the texts will take, a terminator each included.
    explicit LineTexts(qsizetype capacity) : capacity_(capacity) {}
    LineTexts(const LineTexts &) = delete;
    LineTexts &operator=(const LineTexts &) = delete;

    QString copy(QStringView text)
    {
        const qsizetype n = text.size();
        if (n == 0 || used_ + n + 1 > capacity_)
            return text.toString();
        if (!block_.d) {
            block_ = QStringPrivate(QTypedArrayData<char16_t>::allocate(capacity_));
            if (!block_.d)
                return text.toString();
        }
        char16_t *begin = block_.data() + used_;
        std::memcpy(begin, text.utf16(), size_t(n) * sizeof(char16_t));
        begin[n] = u'\0';
        used_ += n + 1;
        QStringPrivate part(block_); // one more reference to the block
        part.setBegin(begin);
        part.size = n;
        return QString(std::move(part));
    }

private:
    QStringPrivate block_; // its size stays 0: the texts are its users
    qsizetype capacity_;
    qsizetype used_ = 0;
};

} // namespace torvel::m3u
