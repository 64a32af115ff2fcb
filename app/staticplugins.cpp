// A static Qt finds no plugins at run time; these are the ones Zorvel needs on Windows.
#include <QtPlugin>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)
