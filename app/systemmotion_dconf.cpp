// Apart from the rest of SystemMotion, and GLib's headers first: they name struct
// members "signals", which Qt's keywords (from any Qt header) make a macro.
#include <dconf.h>

#include "systemmotion_unix.h"

namespace SystemMotion {

bool reducedInDconf()
{
    // A read goes to the database files alone; only writes and watches need the
    // session bus and dconf's service, and this makes neither.
    DConfClient *client = dconf_client_new();
    bool reduced = false;
    for (const char *key : {"/org/gnome/desktop/interface/enable-animations",
                            "/org/mate/desktop/interface/gtk-enable-animations"}) {
        GVariant *value = dconf_client_read(client, key);
        if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value))
            reduced = true;
        if (value)
            g_variant_unref(value);
    }
    g_object_unref(client);
    return reduced;
}

} // namespace SystemMotion
