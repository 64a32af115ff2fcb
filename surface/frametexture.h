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
    // Draws the texture on one quad over the whole viewport, a texel a pixel where the
    // viewport has the texture's size, and flushes; nothing without a texture. Needs
    // GL_TEXTURE_2D enabled.
    void draw();
    // Frees the texture; the context must still be current.
    void destroy();

    QSize size() const { return allocated; }

private:
    std::unique_ptr<QOpenGLTexture> texture;
    QSize allocated;
};
