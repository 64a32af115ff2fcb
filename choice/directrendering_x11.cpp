#include "directrendering.h"

#include "x11connection.h"

#include <cstdlib>
#include <cstring>

DirectRendering::Offer DirectRendering::offered()
{
    xcb_connection_t *c = toolkitX11Connection();
    if (!c)
        return Offer::Unknown;
    // Mesa renders on a GPU only through DRI3 or DRI2, NVIDIA's library through its
    // own extension; all three asked at once, one round trip.
    static const char *const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int k = 0; k < 3; ++k)
        cookies[k] = xcb_query_extension(c, uint16_t(std::strlen(names[k])), names[k]);
    bool some = false;
    bool answered = true;
    for (auto cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
        answered = answered && reply;
        some = some || (reply && reply->present);
        std::free(reply);
    }
    if (some)
        return Offer::Some;
    return answered ? Offer::None : Offer::Unknown;
}
