// Linked into every test program: the program, and whatever it starts, runs
// with a home of its own, removed when it ends. Caches and settings (Mesa's
// shader cache, an About dialog's copy of the article, the session bus that
// dbus-launch would remember, Wine's menu entries) never reach the real home,
// nor Qt's runtime folder /tmp.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class TestHome
{
public:
    TestHome()
        : dir(QDir::tempPath() + QStringLiteral("/zorvel-home-XXXXXX"))
    {
        if (!dir.isValid())
            qFatal("no temporary home for the test");
        const QByteArray home = QFile::encodeName(dir.path());
        qputenv("HOME", home);
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
        // Without one, Qt makes /tmp/runtime-<user> and leaves it there.
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        if (!QDir().mkdir(runtime)
            || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("no runtime folder for the test");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

private:
    QTemporaryDir dir;
};

const TestHome home;

} // namespace
