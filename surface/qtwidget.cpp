#include "qtwidget.h"

#include "frametexture.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <algorithm>
#include <cstdio>

namespace {

// The largest width and height the driver takes for the widget's framebuffer and the
// frame's texture, asked once, on a context of its own, as the widget's does not exist
// before its first framebuffer; 0 where none could be made.
int driverLimit()
{
    static const int limit = [] {
        QOpenGLContext context;
        QOffscreenSurface surface;
        if (!context.create())
            return 0;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface))
            return 0;
        QOpenGLFunctions *gl = context.functions();
        GLint texture = 0;
        GLint viewport[2] = {0, 0};
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        gl->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        int largest = std::min({texture, viewport[0], viewport[1]});
        if (gl->hasOpenGLFeature(QOpenGLFunctions::Framebuffers)) {
            GLint renderbuffer = 0;
            gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
            largest = std::min(largest, int(renderbuffer));
        }
        context.doneCurrent();
        return std::max(largest, 0);
    }();
    return limit;
}

} // namespace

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

// The toolkit makes the widget's framebuffer when it is first shown at a size, and
// again at each new size or screen; one larger than the driver allows it would try,
// warning five times over, before the widget could tell. It is refused first, and a
// refused widget makes none again: its image twin takes its place.
bool QtWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowChangeInternal:
    case QEvent::ScreenChangeInternal:
        if (refusedAt(size()))
            return QWidget::event(event);
        break;
    default:
        break;
    }
    return QOpenGLWidget::event(event);
}

void QtWidget::resizeEvent(QResizeEvent *event)
{
    if (!refusedAt(event->size()))
        QOpenGLWidget::resizeEvent(event);
}

bool QtWidget::refusedAt(QSize size)
{
    // Every driver with framebuffer objects takes 4096 (llvmpipe 16384): the driver is
    // asked, on a context of its own (2-3 ms on llvmpipe), only beyond. Should one take
    // less after all, the framebuffer's own check still refuses the widget.
    const QSize device = size * devicePixelRatioF();
    const int largest = std::max(device.width(), device.height());
    if (!driverRefused && largest > 4096) {
        const int limit = driverLimit();
        if (limit > 0 && largest > limit)
            refuse("framebuffer");
    }
    return driverRefused;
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
