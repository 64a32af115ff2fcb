#pragma once

#include "qtdialogabout.h"
#include "qtdialogsettings.h"

#include <QPoint>

// The settings and About dialogs built in this process, under the same style
// and DPI as a started program's, tell where that program's buttons and links are.
struct DialogTwins
{
    DialogTwins();

    QtDialogSettings settings;
    QtDialogAbout about;
    bool exposed = false;
    // Centres, in their dialog's coordinates.
    QPoint settingsOk, settingsAbout, aboutLink;
};
