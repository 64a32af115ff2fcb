#include "qtwidget.h"

#include "frametexture.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>

QtWidget::QtWidget(QWidget *parent)
    : QOpenGLWidget(parent)
    , view(this, this)
    , driverRefused(false)
{
    if (view.log().enabled()) {
        // Swapped means composed and handed to the window system: what a user sees.
        // A refused framebuffer swaps nothing that shows.
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
            if (!driverRefused)
                view.log().presented(view.animation().frame());
        });
    }
    connect(&view.timer(), &QTimer::timeout, this, &QtWidget::slotTimer);
}

QtWidget::~QtWidget()
{
    // The base class destroys the context later, when this part of the object is
    // gone: its signal must not reach releaseTexture() then.
    if (QOpenGLContext *glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
    releaseTexture();
}

QSize QtWidget::minimumSizeHint() const
{
    return view.minimumSizeHint();
}

QSize QtWidget::sizeHint() const
{
    return view.sizeHint();
}

void QtWidget::initializeGL()
{
    glEnable(GL_TEXTURE_2D);
    // A re-parent or a closed window takes the context with it; the texture must go
    // first, while that context can still be made current. The next use makes anew.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QtWidget::releaseTexture,
            Qt::UniqueConnection);
}

void QtWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    view.resize(QSize(w, h));
    if (!driverRefused && !framebufferComplete())
        refuse("framebuffer");
}

void QtWidget::paintGL()
{
    view.log().painted();
    if (driverRefused || !framebufferComplete() || !makeTexture())
        return;
    // The toolkit sets the viewport to the size times the scale, truncated, but sizes
    // the framebuffer rounded: at a scale such as 1.2 the quad would leave a black row.
    const QSize device = size() * devicePixelRatioF();
    glViewport(0, 0, device.width(), device.height());
    texture->draw();
}

void QtWidget::slotTimer()
{
    view.tick();
}

void QtWidget::present()
{
    // Without a context yet (not shown, or a re-parent in between) the first paint
    // makes the texture from the image.
    if (isValid() && !driverRefused) {
        makeCurrent();
        if (texture && texture->size() == view.image().size())
            texture->upload(view.image());
        else
            makeTexture();
        doneCurrent();
    }
    update();
}

bool QtWidget::makeTexture()
{
    const QImage &image = view.image();
    if (texture && texture->size() == image.size())
        return true;
    texture.reset();
    if (image.isNull())
        return false;
    auto made = std::make_unique<FrameTexture>();
    if (!made->allocate(image)) {
        refuse("texture");
        return false;
    }
    texture = std::move(made);
    return true;
}

bool QtWidget::framebufferComplete()
{
    // The toolkit renders this widget into a framebuffer object of its size; one the
    // driver cannot make (wider than it allows, say) leaves nothing to show.
    if (defaultFramebufferObject() == 0)
        return false;
    return context()->functions()->glCheckFramebufferStatus(GL_FRAMEBUFFER)
        == GL_FRAMEBUFFER_COMPLETE;
}

void QtWidget::refuse(const char *what)
{
    if (driverRefused)
        return;
    driverRefused = true;
    const QSize device = size() * devicePixelRatioF();
    std::fprintf(stderr,
                 "Zorvel: the OpenGL driver refused a %s of %dx%d pixels; this window draws "
                 "without OpenGL\n",
                 what, device.width(), device.height());
    emit refused();
}

void QtWidget::releaseTexture()
{
    if (!texture)
        return;
    makeCurrent();
    texture.reset();
    doneCurrent();
}
