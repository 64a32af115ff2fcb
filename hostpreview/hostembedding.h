#pragma once

#include "hostwindow.h"

#include <QObject>
#include <QTimer>

class QWidget;

// How a preview lives inside the host's window, for either surface: it is embedded
// there and covers the host's client area; it ends (closes) at the check every
// second that finds the host hidden or gone, or finds that it never got inside; on
// request it follows the host's size.
class HostEmbedding : public QObject
{
    Q_OBJECT

public:
    // Embeds `preview`, a top-level window not yet shown, in the host `handle`
    // names, and starts the check. `preview` must outlive this object.
    HostEmbedding(QWidget *preview, int handle);

    // From now on the preview follows the host's size, as an X11 daemon's display
    // mode must; without this call it keeps the size it took at start.
    void followHost();

private slots:
    // Closes the preview where it is no longer seen, or never was.
    void slotTimer();

private:
    void fitHost(const HostWindow::Size &client);

    QWidget *preview;
    HostWindow hostWindow;
    bool embedded;
    QTimer checks;
};
