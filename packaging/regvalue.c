/* Copies one registry value under HKEY_CURRENT_USER from one key to another,
 * with its type and its bytes as they are: how the installer keeps the user's
 * screen saver and puts it back (packaging/zorvel.wxs). reg.exe cannot copy a
 * single value, and its output loses the type or the text on the way back.
 *   regvalue.exe FROM-KEY TO-KEY NAME
 * A value that is not there is not an error: there is nothing to copy. */
#include <windows.h>
#include <stdlib.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4)
        return 2;
    HKEY from;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, argv[1], 0, KEY_QUERY_VALUE, &from) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, size = 0;
    LSTATUS status = RegQueryValueExW(from, argv[3], NULL, &type, NULL, &size);
    BYTE *data = NULL;
    if (status == ERROR_SUCCESS) {
        data = malloc(size ? size : 1);
        status = data ? RegQueryValueExW(from, argv[3], NULL, &type, data, &size) : ERROR_OUTOFMEMORY;
    }
    RegCloseKey(from);
    if (status != ERROR_SUCCESS) {
        free(data);
        return status == ERROR_FILE_NOT_FOUND ? 0 : 1;
    }
    HKEY to;
    status = RegCreateKeyExW(HKEY_CURRENT_USER, argv[2], 0, NULL, 0, KEY_SET_VALUE, NULL, &to, NULL);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(to, argv[3], 0, type, data, size);
        RegCloseKey(to);
    }
    free(data);
    return status == ERROR_SUCCESS ? 0 : 1;
}
