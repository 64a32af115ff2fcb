#include "systemmotion.h"
#include "systemmotion_unix.h"
#include "x11connection.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <memory>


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

// Reads the XSETTINGS format: a byte order, a serial, a count, then one record per
// setting (type, name, serial of its last change, value), each part padded to 4 bytes.
class XSettingsReader
{
public:
    explicit XSettingsReader(const QByteArray &data)
        : data(data)
    {
    }

    bool atEnd() const { return at >= data.size(); }

    bool byte(uint8_t *value)
    {
        if (at + 1 > data.size())
            return false;
        *value = uint8_t(data.at(at++));
        return true;
    }

    bool card16(uint16_t *value)
    {
        if (at + 2 > data.size())
            return false;
        const auto b = reinterpret_cast<const uint8_t *>(data.constData() + at);
        *value = msbFirst ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
        at += 2;
        return true;
    }

    bool card32(uint32_t *value)
    {
        if (at + 4 > data.size())
            return false;
        const auto b = reinterpret_cast<const uint8_t *>(data.constData() + at);
        *value = msbFirst ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                          : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        at += 4;
        return true;
    }

    // `length` bytes, then the padding to the next multiple of 4.
    bool text(uint32_t length, QByteArray *value)
    {
        const qint64 padded = (qint64(length) + 3) / 4 * 4;
        if (at + padded > data.size())
            return false;
        *value = data.mid(at, int(length));
        at += int(padded);
        return true;
    }

    bool skip(int bytes)
    {
        if (at + bytes > data.size())
            return false;
        at += bytes;
        return true;
    }

    bool msbFirst = false;

private:
    const QByteArray &data;
    int at = 0;
};

} // namespace

bool reducedInXSettings(const QByteArray &settings)
{
    XSettingsReader in(settings);
    uint8_t order = 0;
    uint32_t serial = 0, count = 0;
    if (!in.byte(&order) || order > 1)
        return false;
    in.msbFirst = order == 1;
    if (!in.skip(3) || !in.card32(&serial) || !in.card32(&count))
        return false;
    for (uint32_t k = 0; k < count && !in.atEnd(); ++k) {
        uint8_t type = 0;
        uint16_t nameLength = 0;
        uint32_t changed = 0;
        QByteArray name;
        if (!in.byte(&type) || !in.skip(1) || !in.card16(&nameLength)
            || !in.text(nameLength, &name) || !in.card32(&changed))
            return false;
        if (type == 0) {
            uint32_t value = 0;
            if (!in.card32(&value))
                return false;
            if (name == "Gtk/EnableAnimations")
                return value == 0;
        } else if (type == 1) {
            uint32_t length = 0;
            QByteArray text;
            if (!in.card32(&length) || !in.text(length, &text))
                return false;
        } else if (type == 2) {
            if (!in.skip(8))
                return false;
        } else {
            return false;
        }
    }
    return false;
}

namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The settings the screen's XSETTINGS manager publishes; empty where there is none.
QByteArray xsettingsOfScreen()
{
    int screen = 0;
    xcb_connection_t *c = toolkitX11Connection(&screen);
    if (!c)
        return {};
    const xcb_atom_t selection = atom(c, "_XSETTINGS_S" + QByteArray::number(screen));
    const xcb_atom_t property = atom(c, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return {};
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    // The manager may go between the two requests: the property request then fails,
    // and the reply is null.
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> value(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner->owner, property, property, 0, 1 << 20), nullptr));
    if (!value || value->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(value.get())),
                      xcb_get_property_value_length(value.get()));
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
    return reducedIn(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        || reducedInXSettings(xsettingsOfScreen()) || reducedInDconf();
}

} // namespace SystemMotion
