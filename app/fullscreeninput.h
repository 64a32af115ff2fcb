#pragma once

#include <QObject>

class QWidget;

// The full-screen window's rules, for either surface: the pointer is hidden, the
// first key or button press, or the twelfth mouse move, closes the window, and
// closing it quits the program on every screen. Installed as the window's event
// filter, or called from its own handlers.
class FullScreenInput : public QObject
{
public:
    // Hides the pointer over `window` and tracks its moves; `window` owns this.
    explicit FullScreenInput(QWidget *window);

    void pressed();
    void moved();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
    int mouseMoveCount;
};
