#pragma once

#include "qtwidget.h"
#include "surfacechoice.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace SurfaceChoice {

// The one place where a window or widget of the field gets its surface: a new Gl, or
// an Image on the image surface, made with `args` and handed to `put`, which shows it
// and keeps it: put(std::unique_ptr<Gl or Image> made, QWidget *replaced).
// Should the driver refuse the Gl after all (QtWidget::refused), its Image twin, made
// with the same `args`, is put in its place, with `replaced` the refused one, which
// `put` then lets go. `holder` receives the refusal: its place lives as long as it.
template <class Gl, class Image, class Put, class... Args>
void make(QObject *holder, Put put, Args... args)
{
    if (chosen() == Surface::Image) {
        put(std::make_unique<Image>(args...), nullptr);
        return;
    }
    auto made = std::make_unique<Gl>(args...);
    // Queued: the widget is inside its own OpenGL call when it finds out. Connected
    // before it is shown, which is when the driver refuses it.
    QObject::connect(
        made.get(), &QtWidget::refused, holder,
        [refused = QPointer<QWidget>(made.get()), put, args...] {
            // Gone already: the place it held went (a screen removed, say).
            if (refused)
                put(std::make_unique<Image>(args...), refused.data());
        },
        Qt::QueuedConnection);
    put(std::move(made), nullptr);
}

} // namespace SurfaceChoice
