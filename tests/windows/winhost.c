/* A stand-in for Windows' Screen Saver Settings: a top-level window holding a
   child as big as the dialog's little preview monitor, whose handle goes to
   Zorvel.scr /p. The test drives it line by line on standard input, since Wine
   does not show another process's child window on the screen: what the preview
   does is checked through Win32 from here.

   Commands, one per line, each answered with one line:
     start ARGS    starts the screen saver (argv[1]) with ARGS, %child% replaced
                   by the child's handle in decimal          -> started | failed
     embedded      the first window inside the child         -> none |
                   window X Y W H VISIBLE (client coordinates of the child)
     style         that window's GWL_STYLE                    -> none | style 0xHEX
     click         brings the host to the front, clicks the middle of the child
                   (missed: not the preview's window there), and names the
                   foreground window a moment later           -> missed |
                                                                 foreground host |
                                                                 foreground other CLASS
     hide          hides the child                            -> ok
     destroy       destroys the child                         -> ok
     recreate      a new child in the same place              -> child HANDLE
     deadhandle    the handle of a window already destroyed   -> handle HANDLE
     wait MS       waits for the screen saver to end          -> exit CODE | running
     quit          ends the host                              -> bye
*/
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define PREVIEW_WIDTH 152
#define PREVIEW_HEIGHT 112
#define WM_COMMAND_LINE (WM_APP + 1)

static HWND top, child;
static HANDLE saver;
static DWORD mainThread;
static const char *saverPath;

static void answer(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static HWND makeChild(void)
{
    RECT frame = {0, 0, PREVIEW_WIDTH, PREVIEW_HEIGHT};
    AdjustWindowRectEx(&frame, WS_CHILD | WS_BORDER, FALSE, 0);
    return CreateWindowExW(0, L"ZorvelTestMonitor", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20,
                           frame.right - frame.left, frame.bottom - frame.top, top, NULL,
                           GetModuleHandleW(NULL), NULL);
}

static BOOL CALLBACK firstWindow(HWND window, LPARAM found)
{
    *(HWND *)found = window;
    return FALSE;
}

static HWND embeddedWindow(void)
{
    HWND found = NULL;
    if (child && IsWindow(child))
        EnumChildWindows(child, firstWindow, (LPARAM)&found);
    return found;
}

/* Waits while serving this thread's windows: the preview's window is a child
   of ours, and Win32 sends us messages about it. Commands stay queued. */
static DWORD waitServing(HANDLE handle, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        DWORD now = GetTickCount();
        DWORD left = (int)(end - now) > 0 ? end - now : 0;
        DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            return r;
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, WM_COMMAND_LINE - 1, PM_REMOVE)
               || PeekMessageW(&msg, NULL, WM_COMMAND_LINE + 1, 0xffffffff, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

static void startSaver(const char *arguments)
{
    char line[4096], handle[32];
    snprintf(handle, sizeof handle, "%llu", (unsigned long long)(ULONG_PTR)child);
    int n = snprintf(line, sizeof line, "\"%s\" ", saverPath);
    for (const char *p = arguments; *p && n < (int)sizeof line - 32;) {
        if (strncmp(p, "%child%", 7) == 0) {
            n += snprintf(line + n, sizeof line - n, "%s", handle);
            p += 7;
        } else {
            line[n++] = *p++;
        }
    }
    line[n] = 0;
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (saver)
        CloseHandle(saver);
    saver = NULL;
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        answer("failed %lu", GetLastError());
        return;
    }
    CloseHandle(process.hThread);
    saver = process.hProcess;
    answer("started");
}

static void run(char *line)
{
    line[strcspn(line, "\r\n")] = 0;
    if (strncmp(line, "start", 5) == 0) {
        startSaver(line[5] ? line + 6 : "");
    } else if (strcmp(line, "embedded") == 0) {
        HWND found = embeddedWindow();
        if (!found) {
            answer("none");
            return;
        }
        RECT r;
        GetWindowRect(found, &r);
        MapWindowPoints(HWND_DESKTOP, child, (POINT *)&r, 2);
        answer("window %ld %ld %ld %ld %d", r.left, r.top, r.right - r.left, r.bottom - r.top,
               IsWindowVisible(found) ? 1 : 0);
    } else if (strcmp(line, "style") == 0) {
        HWND found = embeddedWindow();
        if (found)
            answer("style 0x%08lx", (unsigned long)GetWindowLongPtrW(found, GWL_STYLE));
        else
            answer("none");
    } else if (strcmp(line, "click") == 0) {
        SetForegroundWindow(top);
        RECT r;
        GetClientRect(child, &r);
        POINT centre = {r.right / 2, r.bottom / 2};
        ClientToScreen(child, &centre);
        HWND target = WindowFromPoint(centre);
        if (!target || target != embeddedWindow()) {
            answer("missed");
            return;
        }
        SetCursorPos(centre.x, centre.y);
        INPUT input[2];
        memset(input, 0, sizeof input);
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
        /* The click travels through the preview's process; serve ours meanwhile. */
        HANDLE pause = CreateEventW(NULL, TRUE, FALSE, NULL);
        waitServing(pause, 1000);
        CloseHandle(pause);
        HWND front = GetForegroundWindow();
        char name[64] = "";
        if (front == top) {
            answer("foreground host");
        } else {
            GetClassNameA(front, name, sizeof name);
            answer("foreground other %s", name);
        }
    } else if (strcmp(line, "hide") == 0) {
        ShowWindow(child, SW_HIDE);
        answer("ok");
    } else if (strcmp(line, "destroy") == 0) {
        DestroyWindow(child);
        answer("ok");
    } else if (strcmp(line, "recreate") == 0) {
        child = makeChild();
        answer("child %llu", (unsigned long long)(ULONG_PTR)child);
    } else if (strcmp(line, "deadhandle") == 0) {
        HWND gone = makeChild();
        DestroyWindow(gone);
        answer("handle %llu", (unsigned long long)(ULONG_PTR)gone);
    } else if (strncmp(line, "wait ", 5) == 0) {
        if (!saver) {
            answer("failed no process");
            return;
        }
        if (waitServing(saver, (DWORD)atol(line + 5)) != WAIT_OBJECT_0) {
            answer("running");
            return;
        }
        DWORD code = 0;
        GetExitCodeProcess(saver, &code);
        answer("exit %lu", code);
    } else if (strcmp(line, "quit") == 0) {
        answer("bye");
        PostQuitMessage(0);
    } else {
        answer("unknown %s", line);
    }
}

static DWORD WINAPI readCommands(LPVOID unused)
{
    (void)unused;
    char line[4096];
    while (fgets(line, sizeof line, stdin))
        PostThreadMessageW(mainThread, WM_COMMAND_LINE, 0, (LPARAM)_strdup(line));
    PostThreadMessageW(mainThread, WM_COMMAND_LINE, 0, (LPARAM)_strdup("quit"));
    return 0;
}

static LRESULT CALLBACK topProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_DESTROY && window == top)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, w, l);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: winhost SCREENSAVER\n");
        return 2;
    }
    saverPath = argv[1];
    mainThread = GetCurrentThreadId();
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW topClass = {0};
    topClass.lpfnWndProc = topProc;
    topClass.hInstance = instance;
    topClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    topClass.lpszClassName = L"ZorvelTestHost";
    RegisterClassW(&topClass);
    WNDCLASSW monitorClass = topClass;
    monitorClass.lpfnWndProc = DefWindowProcW;
    monitorClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    monitorClass.lpszClassName = L"ZorvelTestMonitor";
    RegisterClassW(&monitorClass);
    top = CreateWindowExW(0, L"ZorvelTestHost", L"Zorvel test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          0, 0, 320, 240, NULL, NULL, instance, NULL);
    child = makeChild();
    /* The message queue must exist before the reader posts to it. */
    MSG msg;
    PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE);
    answer("child %llu", (unsigned long long)(ULONG_PTR)child);
    CreateThread(NULL, 0, readCommands, NULL, 0, NULL);
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        if (msg.message == WM_COMMAND_LINE && !msg.hwnd) {
            char *line = (char *)msg.lParam;
            run(line);
            free(line);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (saver && WaitForSingleObject(saver, 0) == WAIT_TIMEOUT)
        TerminateProcess(saver, 99);
    return 0;
}
