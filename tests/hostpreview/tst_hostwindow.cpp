// HostWindow on X11 fed with hostile handles: what the command line and
// XSCREENSAVER_WINDOW can name, windows that are gone, things that are no window.
#include "hostwindow.h"
#include "nativeresult.h"
#include "scopedenv.h"
#include "x11connection.h"

#include <QtTest>
#include <climits>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// A round trip: every request before it has reached the server.
void sync()
{
    xcb_connection_t *c = toolkitX11Connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

xcb_window_t createWindow(int width, int height, bool map)
{
    xcb_connection_t *c = toolkitX11Connection();
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // As the toolkit's own windows do: their DestroyNotify reaches this connection.
    const uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_EVENT_MASK, events);
    if (map)
        xcb_map_window(c, window);
    sync();
    return window;
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(toolkitX11Connection()); }

    void fromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: the variable is unset
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("handle");
        QTest::newRow("unset") << QByteArray() << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("blanks") << QByteArray(" \t ") << false << 0;
        QTest::newRow("0x alone") << QByteArray("0x") << false << 0;
        QTest::newRow("one character") << QByteArray("x") << false << 0;
        QTest::newRow("hexadecimal, xscreensaver's form") << QByteArray("0x400001") << true << 0x400001;
        QTest::newRow("hexadecimal, upper case") << QByteArray("0X4000AB") << true << 0x4000ab;
        QTest::newRow("decimal") << QByteArray("4194305") << true << 4194305;
        QTest::newRow("blanks around") << QByteArray(" 0x400001\n") << true << 0x400001;
        QTest::newRow("zero is None") << QByteArray("0") << false << 0;
        QTest::newRow("hexadecimal zero") << QByteArray("0x0") << false << 0;
        QTest::newRow("largest X id") << QByteArray("0x1fffffff") << true << 0x1fffffff;
        QTest::newRow("above 29 bits") << QByteArray("0x20000000") << false << 0;
        QTest::newRow("decimal above 29 bits") << QByteArray("536870912") << false << 0;
        QTest::newRow("above 32 bits") << QByteArray("0x100400001") << false << 0;
        QTest::newRow("above 64 bits") << QByteArray("0x10000000000400001") << false << 0;
        QTest::newRow("negative") << QByteArray("-5") << false << 0;
        QTest::newRow("negative hexadecimal") << QByteArray("0x-5") << false << 0;
        QTest::newRow("hexadecimal without 0x") << QByteArray("40000a") << false << 0;
        QTest::newRow("trailing letters") << QByteArray("0x400001zz") << false << 0;
        QTest::newRow("non-ASCII digits") << QByteArray("\xd9\xa4\xd9\xa2") << false << 0;
        QTest::newRow("huge") << QByteArray(5000, '9') << false << 0;
    }
    void fromEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, found);
        QFETCH(int, handle);
        const ScopedEnv variable("XSCREENSAVER_WINDOW", value);
        int read = -7;
        QCOMPARE(HostWindow::fromEnvironment(&read), found);
        // Nothing is written when there is no window to name.
        QCOMPARE(read, found ? handle : -7);
    }

    // Handles that name no window: never shown, no size, nothing to embed into.
    void namesNoWindow_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QByteArray>("what"); // how the test makes it
        QTest::newRow("zero") << 0 << QByteArray();
        QTest::newRow("negative") << -12 << QByteArray();
        QTest::newRow("int min") << int(INT_MIN) << QByteArray();
        QTest::newRow("int max, above 29 bits") << int(INT_MAX) << QByteArray();
        QTest::newRow("an id nobody holds") << 0x1ffffffe << QByteArray();
        QTest::newRow("a window just destroyed") << 0 << QByteArray("destroyed");
        QTest::newRow("a pixmap") << 0 << QByteArray("pixmap");
    }
    void namesNoWindow()
    {
        QFETCH(int, handle);
        QFETCH(QByteArray, what);
        xcb_connection_t *c = toolkitX11Connection();
        xcb_pixmap_t pixmap = 0;
        if (what == "destroyed") {
            const xcb_window_t window = createWindow(64, 48, true);
            xcb_destroy_window(c, window);
            sync();
            handle = int(window);
        } else if (what == "pixmap") {
            xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 64, 48);
            sync();
            handle = int(pixmap);
        }

        HostWindow host(HostWindow::fromInt(handle));
        QVERIFY(!host.isVisible());
        HostWindow::Size size{-1, -1};
        if (what != "pixmap") // a pixmap has a size, as a drawable, though it is no window
            QVERIFY(!host.clientSize(&size));
        const xcb_window_t child = createWindow(32, 32, false);
        bool lost = false;
        QVERIFY(!host.embed(child, [&] { lost = true; }));
        xcb_destroy_window(c, child);
        if (pixmap)
            xcb_free_pixmap(c, pixmap);
        sync();
        QCoreApplication::processEvents();
        QVERIFY(!lost);
    }

    // A host that goes away under a running preview: from shown to not shown.
    void destroyedWhileWatched()
    {
        xcb_connection_t *c = toolkitX11Connection();
        const xcb_window_t window = createWindow(120, 80, true);
        HostWindow host(HostWindow::fromInt(int(window)));
        HostWindow::Size size;
        QVERIFY(host.clientSize(&size));
        QCOMPARE(size.width, 120);
        QCOMPARE(size.height, 80);
        QVERIFY(host.isVisible());
        const xcb_window_t child = createWindow(32, 32, false);
        bool lost = false;
        QVERIFY(host.embed(child, [&] { lost = true; }));

        xcb_destroy_window(c, window);
        sync();
        QVERIFY(!host.isVisible());
        QVERIFY(!host.clientSize(&size));
        // Destroying the host destroyed the embedded child with it.
        QTRY_VERIFY(lost);
    }
    // Following the root (a display mode on the whole screen) adds to what the
    // toolkit's connection selected there: its root property changes still come.
    void followingTheRootKeepsTheToolkitsEvents()
    {
        struct PropertyWatch : QAbstractNativeEventFilter
        {
            PropertyWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
            ~PropertyWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
            bool nativeEventFilter(const QByteArray &type, void *message, NativeResult *) override
            {
                const auto *event = static_cast<const xcb_generic_event_t *>(message);
                if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                    seen = seen || (property->window == root && property->atom == atom);
                }
                return false;
            }
            xcb_window_t root = 0;
            xcb_atom_t atom = 0;
            bool seen = false;
        } watch;
        xcb_connection_t *c = toolkitX11Connection();
        watch.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_ZORVEL_TEST_PROPERTY";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        QVERIFY(atom);
        watch.atom = atom->atom;
        std::free(atom);

        HostWindow host(HostWindow::fromInt(int(watch.root)));
        QVERIFY(host.follow([](HostWindow::Size) {}));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, watch.root, watch.atom, XCB_ATOM_STRING, 8, 4, "test");
        xcb_delete_property(c, watch.root, watch.atom);
        sync();
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen, 5000);
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"
