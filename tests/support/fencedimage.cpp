#include "fencedimage.h"

#include <algorithm>

namespace {

// No table entry has this alpha byte (all have 0xff).
constexpr quint32 canary = 0x5a5a5a5au;
constexpr int fenceWords = 64;

} // namespace

FencedImage::FencedImage(const QImage &image, int rowPadding)
    : width(image.width())
    , height(image.height())
    , padding(rowPadding)
{
    const int w = width, h = height;
    buffer.assign(size_t(fenceWords) * 2 + size_t(w + padding) * h, canary);
    quint32 *first = buffer.data() + fenceWords;
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const quint32 *>(image.constScanLine(y)), w,
                    first + size_t(y) * (w + padding));
}

QImage FencedImage::image()
{
    return QImage(reinterpret_cast<uchar *>(buffer.data() + fenceWords), width, height,
                  (width + padding) * 4, QImage::Format_RGB32);
}

QString FencedImage::damage(const QImage &drawn) const
{
    if (drawn.constBits() != reinterpret_cast<const uchar *>(buffer.data() + fenceWords))
        return QStringLiteral("the frame was drawn into another buffer");
    for (int k = 0; k < fenceWords; ++k)
        if (buffer[size_t(k)] != canary || buffer[buffer.size() - 1 - size_t(k)] != canary)
            return QStringLiteral("a canary word beside the image was overwritten");
    const quint32 *first = buffer.data() + fenceWords;
    for (int y = 0; y < height; ++y)
        for (int k = 0; k < padding; ++k)
            if (first[size_t(y) * (width + padding) + width + k] != canary)
                return QStringLiteral("row %1 was written past its end").arg(y);
    return QString();
}
