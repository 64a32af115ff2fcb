#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

// An RGB32 image inside a buffer fenced with canary words, and padding after every
// row: a write outside the image's pixels shows at once, not only under a sanitizer.
class FencedImage
{
public:
    // A copy of `image`'s pixels in the fenced buffer.
    explicit FencedImage(const QImage &image, int rowPadding = 8);

    // A new image over the fenced buffer, for its one user to draw into (a second
    // copy would make drawing detach it); it must not outlive this object.
    QImage image();
    QSize size() const { return QSize(width, height); }
    // Empty while every canary is whole and `drawn` still uses this buffer; else what broke.
    QString damage(const QImage &drawn) const;

private:
    int width;
    int height;
    int padding;
    std::vector<quint32> buffer;
};
