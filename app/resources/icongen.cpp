// Draws Zorvel's application icon from the colour field itself.
//   zorvel_icongen <output.ico>  a Windows .ico with five 32-bit images: 16, 24,
//                                32, 48 and again 32 pixels
//   zorvel_icongen <output.png>  the 48-pixel picture alone, for X11 desktops
#include "fieldanimation.h"

#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int master = 192;

// One frame of the field, rendered large and then scaled down smoothly, so the
// small sizes keep the rings instead of aliasing them away.
QImage fieldPicture(int frame, int size)
{
    // Scales larger than a window would draw: a few broad rings read at 16 pixels.
    FieldAnimation animation;
    animation.reshape(master, master, 40.0, 56.0);
    QImage image(master, master, QImage::Format_RGB32);
    animation.setFrame(frame);
    animation.draw(image, master);
    return image.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A 32-bit DIB as an icon stores it: header with doubled height, bottom-up BGRA
// rows, then an all-clear 1-bit mask (the alpha channel already says it all).
QByteArray dib(const QImage &image)
{
    const int n = image.width();
    const int maskStride = ((n + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(n));
    put32(out, quint32(2 * n));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, quint32(n * n * 4 + maskStride * n));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = n - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < n; ++x)
            put32(out, 0xff000000u | row[x]);
    }
    out.append(QByteArray(maskStride * n, '\0'));
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvel_icongen <output.ico | output.png>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (output.endsWith(QLatin1String(".png"))) {
        if (!fieldPicture(0, 48).convertToFormat(QImage::Format_RGB32).save(output, "PNG")) {
            std::fprintf(stderr, "zorvel_icongen: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }

    const int sizes[] = {16, 24, 32, 48, 32};
    const int frames[] = {0, 0, 0, 0, 6};
    QList<QByteArray> images;
    for (int k = 0; k < 5; ++k)
        images << dib(fieldPicture(frames[k], sizes[k]));

    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 5);
    quint32 offset = 6 + 16 * 5;
    for (int k = 0; k < 5; ++k) {
        ico.append(char(sizes[k]));
        ico.append(char(sizes[k]));
        ico.append(char(0));
        ico.append(char(0));
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, quint32(images[k].size()));
        put32(ico, offset);
        offset += quint32(images[k].size());
    }
    for (const QByteArray &image : images)
        ico.append(image);

    QFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "zorvel_icongen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
