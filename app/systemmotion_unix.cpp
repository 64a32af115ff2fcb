#include "systemmotion.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace SystemMotion {

namespace {

// The first of `files` (most important first) that holds `key` decides, as the
// desktop's own cascade does; null when none does.
QVariant firstValue(const QStringList &files, const QString &key)
{
    for (const QString &file : files) {
        if (!QFile::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        const QVariant value = settings.value(key);
        if (value.isValid())
            return value;
    }
    return {};
}

QStringList under(const QStringList &folders, const QString &name)
{
    QStringList files;
    for (const QString &folder : folders)
        files << folder + '/' + name;
    return files;
}

bool isFalse(const QVariant &value)
{
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("false") || text == QLatin1String("0")
        || text == QLatin1String("no");
}

} // namespace

bool reducedIn(const QStringList &configFolders)
{
    // GTK: "gtk-enable-animations = false", which GTK desktops' settings tools and
    // users write to settings.ini.
    for (const char *gtk : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        const QVariant v = firstValue(under(configFolders, QLatin1String(gtk)),
                                      QStringLiteral("Settings/gtk-enable-animations"));
        if (v.isValid() && isFalse(v))
            return true;
    }
    // KDE Plasma: animation speed "Instant" is a duration factor of 0.
    const QVariant factor = firstValue(under(configFolders, QStringLiteral("kdeglobals")),
                                       QStringLiteral("KDE/AnimationDurationFactor"));
    bool number = false;
    const double f = factor.toString().toDouble(&number);
    return factor.isValid() && number && f <= 0.0;
}

bool reduced()
{
    return reducedIn(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation));
}

} // namespace SystemMotion
