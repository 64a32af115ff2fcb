#pragma once

#include <QString>
#include <QStringList>

// Which surface draws the colour field: the GL widget where OpenGL is a real driver
// with what the widget needs, the image surface where OpenGL is software (there the
// GL widget's composition costs far more than the field) or lacks something.
// ZORVEL_RENDERER (auto, gl, raster) overrides it (doc/usage.md).
namespace SurfaceChoice {

enum class Surface { Gl, Image };
enum class Request { Auto, Gl, Raster };

// What GlProbe finds on this display.
struct Findings
{
    int depth = 24;            // bits per pixel of the shallowest screen
    bool context = true;       // an OpenGL context could be made and made current
    bool framebuffers = true;  // framebuffer objects, the widget renders into one
    bool shaders = true;       // OpenGL 2.0 or ES: the window composes with shaders
    QString version;           // GL_VERSION
    QString renderer;          // GL_RENDERER
};

struct Choice
{
    Surface surface = Surface::Gl;
    // For stderr, one per line: a missing feature, an override refused or not known.
    QStringList lines;
};

// ZORVEL_RENDERER's value; empty is auto. A value it does not know adds a line
// naming the accepted ones to `lines` and is auto.
Request request(const QString &value, QStringList *lines);
// True for a renderer string of an OpenGL that rasterises on the CPU.
bool isSoftware(const QString &renderer);
// Whether the choice depends on OpenGL at all, or only on the request and the depth.
bool needsOpenGl(Request request, int depth);
// The surface for a request (ZORVEL_RENDERER's, read by request()) on a display with
// `found`, and the display's lines, which a kept answer may repeat on a later run.
Choice choose(Request asked, const Findings &found);

// The surface of this process, chosen on the first call (which prints the lines)
// and kept: every window draws on the same one.
Surface chosen();
// Decides the process's surface instead of the first chosen(): for tests that
// build the windows of both surfaces in one process.
void setChosen(Surface surface);
// Makes the next chosen() choose again (and print its lines again): for tests of
// the choice itself. The toolkit attribute an image choice set stays.
void forgetChosen();

} // namespace SurfaceChoice
