/* Switches Windows' animation effects (Settings > Accessibility > Visual effects)
   for the prefix's user, as the Settings app does, and checks that they read back:
   animations.exe on|off. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "on") != 0 && strcmp(argv[1], "off") != 0)) {
        fputs("usage: animations.exe on|off\n", stderr);
        return 2;
    }
    const BOOL on = strcmp(argv[1], "on") == 0;
    if (!SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, (PVOID)(INT_PTR)on,
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
        fputs("animations.exe: the setting was not changed\n", stderr);
        return 1;
    }
    BOOL now = !on;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &now, 0) || now != on) {
        fputs("animations.exe: the setting does not read back\n", stderr);
        return 1;
    }
    return 0;
}
