#pragma once

#include <QSize>
#include <memory>

class QImage;
class QOpenGLTexture;

// The frame's texture: one level, filled from an RGB32 image as its bytes are. Every
// call needs the owning context current.
class FrameTexture
{
public:
    FrameTexture();
    ~FrameTexture();

    // Makes storage of the image's size and fills it. An empty image, or one the
    // driver refuses, leaves no texture and returns false.
    bool allocate(const QImage &image);
    // Refills the existing storage; does nothing unless the image has its size.
    void upload(const QImage &image);
    void bind();
    // Frees the texture; the context must still be current.
    void destroy();

    QSize size() const { return allocated; }

private:
    std::unique_ptr<QOpenGLTexture> texture;
    QSize allocated;
};
