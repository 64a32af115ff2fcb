#include "qtwidget.h"

#include "displaypower.h"
#include "fieldanimation.h"
#include "frametexture.h"

#include <QOpenGLContext>
#include <QTimer>

QtWidget::QtWidget(QWidget *parent)
    : QOpenGLWidget(parent)
    , frameCounter(0)
{
    image = std::make_unique<QImage>(width(), height(), QImage::Format_RGB32);
    if (log.enabled()) {
        // Swapped means composed and handed to the window system: what a user sees.
        connect(this, &QOpenGLWidget::frameSwapped, this,
                [this] { log.presented(frameCounter); });
    }
    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(40);
    DisplayPower::follow(this, timer);
}

QtWidget::~QtWidget()
{
    // The base class destroys the context later, when this part of the object is
    // gone: its signal must not reach releaseTexture() then.
    if (QOpenGLContext *glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
    releaseTexture();
    image.reset();
}

QSize QtWidget::minimumSizeHint() const
{
    return QSize(logicalDpiX() * 15 / 10, logicalDpiY());
}

QSize QtWidget::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    return QSize(qRound(minimum.width() * 2.0), qRound(minimum.height() * 2.0));
}

void QtWidget::initializeGL()
{
    glEnable(GL_TEXTURE_2D);
    // A native re-parent or a closed window takes the context with it; the
    // texture must go first, while that context can still be made current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QtWidget::releaseTexture,
            Qt::UniqueConnection);
}

void QtWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    if (image->isNull()) {
        // A resize to nothing left nothing to stretch: start from black.
        *image = QImage(w, h, QImage::Format_RGB32);
        image->fill(Qt::black);
    } else {
        *image = image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // An empty image, or one the driver refuses, makes no texture: binding one that
    // was never created crashes, so ticks and paints find none and skip.
    auto made = std::make_unique<FrameTexture>();
    if (made->allocate(*image))
        texture = std::move(made);
    else
        texture.reset();
}

void QtWidget::paintGL()
{
    log.painted();
    if (!texture)
        return;
    // The toolkit sets the viewport to the size times the scale, truncated, but sizes
    // the framebuffer rounded: at a scale such as 1.2 the quad would leave a black row.
    const QSize device = size() * devicePixelRatioF();
    glViewport(0, 0, device.width(), device.height());
    texture->bind();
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

void QtWidget::slotTimer()
{
    frameCounter = FieldAnimation::nextFrame(frameCounter);
    renderImage();
    uploadImage();
    update();
    log.ticked(frameCounter);
}

void QtWidget::uploadImage()
{
    // No texture means no context yet (or none at all): nothing to refill.
    if (!texture || texture->size() != image->size())
        return;
    makeCurrent();
    texture->upload(*image);
    doneCurrent();
    // Only an image of the texture's size, which is the widget's, gets here.
    log.drawn(true);
}

void QtWidget::releaseTexture()
{
    if (!texture)
        return;
    makeCurrent();
    texture.reset();
    doneCurrent();
}
