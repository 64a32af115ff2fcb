#include "surfacecache.h"

#include "glprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace SurfaceCache {

namespace {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/zorvel/surface.ini");
}

// A display's name may hold the settings' group separator; the settings escape
// everything else themselves.
QString group(const QString &display)
{
    QString name = display;
    return name.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
}

} // namespace

QString displayKey(const QString &platform, const QString &display, int depth,
                   const QStringList &driver)
{
    return (QStringList{platform, display, QString::number(depth)} + driver).join(QLatin1Char(' '));
}

QStringList driverVariables()
{
    // Mesa's, the GL vendor library's and the toolkit's own choices of driver; a
    // driver replaced under the same names is caught by the probe after the start.
    static const char *const names[] = {"MESA_GL_VERSION_OVERRIDE", "MESA_EXTENSION_OVERRIDE",
                                        "MESA_LOADER_DRIVER_OVERRIDE", "GALLIUM_DRIVER",
                                        "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT",
                                        "__GLX_VENDOR_LIBRARY_NAME", "QT_XCB_GL_INTEGRATION",
                                        "QT_OPENGL"};
    QStringList driver;
    for (const char *name : names)
        if (qEnvironmentVariableIsSet(name))
            driver << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    // Any preload: an interposer such as VirtualGL's faker reaches a GPU that the
    // display does not show, and telling interposers apart by name would go stale.
    const QString preload = qEnvironmentVariable("LD_PRELOAD");
    if (preload.contains(QRegularExpression(QStringLiteral("[^:\\s]"))))
        driver << QStringLiteral("LD_PRELOAD=") + preload;
    return driver;
}

QString currentDisplay()
{
    return displayKey(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                      GlProbe::shallowestDepth(), driverVariables());
}

bool knowsImage(const QString &display, QStringList *lines)
{
    const QString path = filePath();
    if (!QFile::exists(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(group(display));
    if (settings.value(QStringLiteral("surface")).toString() != QLatin1String("image"))
        return false;
    *lines = settings.value(QStringLiteral("lines")).toStringList();
    return true;
}

void remember(const QString &display, bool image, const QStringList &lines)
{
    const QString path = filePath();
    if (!image && !QFile::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).path());
    QSettings settings(path, QSettings::IniFormat);
    if (!image) {
        settings.remove(group(display));
        return;
    }
    settings.beginGroup(group(display));
    settings.setValue(QStringLiteral("surface"), QStringLiteral("image"));
    settings.setValue(QStringLiteral("lines"), lines);
}

} // namespace SurfaceCache
