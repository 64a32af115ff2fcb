// The settings dialog built in this process: its widgets, its size and the About round trip.
#include "fieldoracle.h"
#include "qtdialogabout.h"
#include "qtdialogsettings.h"
#include "zorvelprobe.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

namespace {

QPoint cellOf(QGridLayout *grid, QWidget *w)
{
    const int index = grid->indexOf(w);
    if (index < 0)
        return QPoint(-1, -1);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

class TestQtDialogSettings : public QObject
{
    Q_OBJECT

private slots:
    void widgetTree_data() { addSurfaceColumn(); }
    void widgetTree()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        SurfaceChoice::setChosen(surface);
        QtDialogSettings dialog(nullptr);
        QCOMPARE(dialog.metaObject()->className(), "QtDialogSettings");
        const int slot = dialog.metaObject()->indexOfSlot("slotPushButtonAbout()");
        QVERIFY(slot >= 0);
        QCOMPARE(dialog.metaObject()->method(slot).access(), QMetaMethod::Private);
        QCOMPARE(dialog.windowTitle(), QString("Settings"));
        QCOMPARE(dialog.windowFlags(),
                 Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        QVERIFY(!dialog.isModal());
        QVERIFY(dialog.parent() == nullptr);

        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        QVERIFY(grid);
        QCOMPARE(grid->count(), 2);
        const auto groups = dialog.findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
        const auto boxes = dialog.findChildren<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(boxes.size(), 1);
        QGroupBox *group = groups.first();
        QDialogButtonBox *box = boxes.first();
        QCOMPARE(cellOf(grid, group), QPoint(0, 0));
        QCOMPARE(cellOf(grid, box), QPoint(0, 1));

        // The live preview is an ordinary colour field, framed by the untitled group box.
        QVERIFY(group->title().isEmpty());
        QCOMPARE(ZorvelProbe::fieldsIn(dialog).size(), 1);
        QWidget *preview = ZorvelProbe::fieldIn(dialog);
        QVERIFY(preview);
        QCOMPARE(ZorvelProbe::surfaceOf(*preview), surface);
        QCOMPARE(preview->parentWidget(), group);
        auto *groupGrid = qobject_cast<QGridLayout *>(group->layout());
        QVERIFY(groupGrid);
        QCOMPARE(groupGrid->count(), 1);
        QCOMPARE(cellOf(groupGrid, preview), QPoint(0, 0));
        QCOMPARE(preview->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(preview->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

        // OK and About..., each with its role and its icon, nothing else.
        QCOMPARE(box->orientation(), Qt::Horizontal);
        const auto buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        QPushButton *ok = box->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        QCOMPARE(box->buttonRole(ok), QDialogButtonBox::AcceptRole);
        QAbstractButton *about = buttons.at(0) == ok ? buttons.at(1) : buttons.at(0);
        QCOMPARE(about->text(), QString("About..."));
        QCOMPARE(about->parentWidget(), box);
        QCOMPARE(box->buttonRole(about), QDialogButtonBox::ActionRole);
        QStyle *style = QApplication::style();
        QVERIFY(!ok->icon().isNull());
        QVERIFY(!about->icon().isNull());
        QCOMPARE(iconImage(ok->icon()), iconImage(style->standardIcon(QStyle::SP_DialogOkButton)));
        QCOMPARE(iconImage(about->icon()),
                 iconImage(style->standardIcon(QStyle::SP_FileDialogInfoView)));
    }

    // A GL preview the driver refuses gives its place to one on the image surface,
    // which draws in the same cell at the same size.
    void refusedPreviewGivesWayToTheImageSurface()
    {
        SurfaceChoice::setChosen(SurfaceChoice::Surface::Gl);
        QtDialogSettings dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *gl = ZorvelProbe::fieldIn(dialog);
        QVERIFY(gl);
        const QRect place = gl->geometry();
        QVERIFY(QMetaObject::invokeMethod(gl, "refused"));
        // The GL widget gone, its twin alone in its place.
        QTRY_VERIFY(ZorvelProbe::fieldsIn(dialog).size() == 1
                    && ZorvelProbe::surfaceOf(*ZorvelProbe::fieldIn(dialog))
                        == SurfaceChoice::Surface::Image);
        QWidget *twin = ZorvelProbe::fieldIn(dialog);
        QTRY_COMPARE(twin->geometry(), place);
        QVERIFY(twin->isVisible());
        ZorvelProbe::tick(*twin);
        const QImage shown = ZorvelProbe::shown(*twin);
        const qreal ratio = twin->devicePixelRatioF();
        if (ratio == 1)
            QCOMPARE(FieldOracle::mismatches(shown, ZorvelProbe::image(*twin)), 0);
        else // Qt 6 scales the 144 DPI run; a scaled surface's pixels are tst_highdpi's.
            QCOMPARE(shown.size(), ZorvelProbe::image(*twin).size() * ratio);
        QCOMPARE(ZorvelProbe::image(*twin).size(), place.size());
    }

    void buttonsInThePlatformOrder()
    {
        QtDialogSettings dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QPushButton *ok = box->button(QDialogButtonBox::Ok);
        QAbstractButton *about = box->buttons().at(box->buttons().at(0) == ok ? 1 : 0);
        QVERIFY(ok->isVisible() && about->isVisible());
        // Windows (and Qt's generic X11 theme) put the accept role before the action
        // role; KDE, GNOME and macOS put actions first.
        const int layout = QApplication::style()->styleHint(QStyle::SH_DialogButtonLayout);
        const bool okFirst = layout == QDialogButtonBox::WinLayout;
        QCOMPARE(ok->x() < about->x(), okFirst);
        if (okFirst) {
            // Both at the right end of the row.
            QVERIFY(ok->x() > box->width() / 3);
            QVERIFY(about->geometry().right() > box->width() * 9 / 10);
        }
    }

    void fixedSizeFollowsDpi_data() { addSurfaceColumn(); }
    void fixedSizeFollowsDpi()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        SurfaceChoice::setChosen(surface);
        QtDialogSettings dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Device pixels: Qt 5 draws a 144 DPI screen at 144 logical DPI, Qt 6 scales it
        // by 1.5 from 96, and the preview must cover the same pixels under both.
        const qreal ratio = dialog.devicePixelRatioF();
        const int dpi = qRound(dialog.logicalDpiX() * ratio);
        QCOMPARE(qRound(dialog.logicalDpiY() * ratio), dpi);
        // The test is run once per DPI in this table (QT_FONT_DPI).
        const QMap<int, QSize> previewSizes{
            {96, QSize(288, 192)}, {120, QSize(360, 240)}, {144, QSize(432, 288)}};
        QVERIFY2(previewSizes.contains(dpi), qPrintable(QString("no case for %1 DPI").arg(dpi)));
        if (qEnvironmentVariableIsSet("QT_FONT_DPI"))
            QCOMPARE(dpi, qEnvironmentVariableIntValue("QT_FONT_DPI"));

        QWidget *preview = ZorvelProbe::fieldIn(dialog);
        QCOMPARE(ZorvelProbe::surfaceOf(*preview), surface);
        QCOMPARE(preview->size() * ratio, previewSizes.value(dpi));
        const QSize size = dialog.size();
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        QCOMPARE(size, dialog.layout()->sizeHint());
        // Neither the user nor a program can change it.
        dialog.resize(size + QSize(200, 150));
        QCoreApplication::processEvents();
        QCOMPARE(dialog.size(), size);
        QCOMPARE(preview->size() * ratio, previewSizes.value(dpi));
    }

    void aboutIsFreshEachTimeWhileThePreviewRuns_data() { addSurfaceColumn(); }
    void aboutIsFreshEachTimeWhileThePreviewRuns()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        SurfaceChoice::setChosen(surface);
        QtDialogSettings settings(nullptr);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        auto *box = settings.findChild<QDialogButtonBox *>();
        QAbstractButton *aboutButton = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b != box->button(QDialogButtonBox::Ok))
                aboutButton = b;
        QVERIFY(aboutButton);
        const QWidget &preview = *ZorvelProbe::fieldIn(settings);
        QCOMPARE(ZorvelProbe::surfaceOf(preview), surface);

        struct Round
        {
            QPointer<QDialog> about;
            QString title;
            bool modal = false;
            bool childOfSettings = false;
            bool settingsVisible = false;
            int framesBefore = 0;
            int framesAfter = 0;
        };
        QVector<Round> rounds;
        const bool closeWithEscape[] = {false, true, false};
        for (bool escape : closeWithEscape) {
            Round round;
            // Runs inside the About dialog's own event loop, and always closes it.
            QTimer::singleShot(0, &settings, [&] {
                round.about = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!round.about)
                    return;
                round.title = round.about->windowTitle();
                round.modal = round.about->windowModality() == Qt::ApplicationModal;
                round.childOfSettings = qobject_cast<QtDialogAbout *>(round.about)
                    && round.about->parentWidget() == &settings;
                round.settingsVisible = settings.isVisible();
                round.framesBefore = ZorvelProbe::frame(preview);
                // framesAfter tells whether it did.
                static_cast<void>(QTest::qWaitFor(
                    [&] { return ZorvelProbe::frame(preview) >= round.framesBefore + 3; }, 10000));
                round.framesAfter = ZorvelProbe::frame(preview);
                if (escape) {
                    QTest::keyClick(round.about, Qt::Key_Escape);
                } else {
                    auto *aboutBox = round.about->findChild<QDialogButtonBox *>();
                    QTest::mouseClick(aboutBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
                }
            });
            QTest::mouseClick(aboutButton, Qt::LeftButton);
            // Back here only once the About dialog's loop has ended.
            QVERIFY2(!round.title.isEmpty(), "no modal About dialog came up");
            QVERIFY(round.about.isNull());
            QVERIFY(settings.findChildren<QtDialogAbout *>().isEmpty());
            QVERIFY(settings.isVisible());
            rounds.append(round);
        }
        for (const Round &round : rounds) {
            QCOMPARE(round.title, QString("About tst_qtdialogsettings"));
            QVERIFY(round.modal);
            QVERIFY(round.childOfSettings);
            QVERIFY(round.settingsVisible);
            QVERIFY2(round.framesAfter >= round.framesBefore + 3,
                     qPrintable(QString("frames %1 -> %2").arg(round.framesBefore).arg(round.framesAfter)));
        }
    }
};

QTEST_MAIN(TestQtDialogSettings)
#include "tst_qtdialogsettings.moc"
