#include "frametexture.h"

#include <QImage>
#include <QOpenGLTexture>

// Windows' own gl.h stops at OpenGL 1.1.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

namespace {

// One 32-bit word per pixel, 0xAARRGGBB, whatever the byte order. The unsized
// internal format lets the driver store texels as the upload brings them (Mesa
// does; for GL_RGBA8 it picks RGBA order and swizzles every refill), so a refill
// is a plain copy.
void texImage(const QImage &image, bool allocate)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, image.constBits());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, image.constBits());
}

} // namespace

FrameTexture::FrameTexture() = default;

FrameTexture::~FrameTexture() = default;

bool FrameTexture::allocate(const QImage &image)
{
    destroy();
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return false;
    auto made = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    if (!made->create())
        return false;
    // Errors left by others must not be taken for this allocation's.
    for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
    }
    made->bind();
    // One level only: the quad maps one texel to one pixel, so no other is sampled,
    // and each image pixel shows as its own colour on a scaled desktop too.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texImage(image, true);
    const bool refused = glGetError() != GL_NO_ERROR;
    made->release();
    if (refused)
        return false;
    texture = std::move(made);
    allocated = image.size();
    return true;
}

void FrameTexture::upload(const QImage &image)
{
    if (!texture || image.size() != allocated || image.format() != QImage::Format_RGB32)
        return;
    texture->bind();
    texImage(image, false);
    texture->release();
}

void FrameTexture::draw()
{
    if (!texture)
        return;
    texture->bind();
    // Row 0 of the image is the top of the window: GL's texture rows run upwards.
    glBegin(GL_QUADS);
    glTexCoord2d(0, 1);
    glVertex2d(-1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, -1);
    glTexCoord2d(1, 0);
    glVertex2d(1, 1);
    glTexCoord2d(0, 0);
    glVertex2d(-1, 1);
    glEnd();
    glFlush();
}

void FrameTexture::destroy()
{
    texture.reset();
    allocated = QSize();
}
