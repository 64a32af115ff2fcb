#pragma once

#include <QMetaType>
#include <QProcessEnvironment>

// The two surfaces a started Zorvel may show its field on, for a surface column.
enum class Surface { Gl, Image };
Q_DECLARE_METATYPE(Surface)

// Variables that make a started Zorvel draw on `surface`: for the image surface,
// Mesa hides what the GL widget needs, as on an old driver.
QProcessEnvironment surfaceVariables(Surface surface);

// "gl" or "image", for row names.
const char *surfaceName(Surface surface);

