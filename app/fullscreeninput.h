#pragma once

#include <QCursor>
#include <QObject>

class QWidget;

// The full-screen window's rules, for either surface: the pointer is hidden, the
// first key or button press, or the twelfth mouse move, closes the window, and
// closing it quits the program on every screen. It watches the window as its event
// filter, so every surface gets the rules the same way.
class FullScreenInput : public QObject
{
public:
    // Hides the pointer over `window`, tracks its moves and watches its events;
    // `window` owns this.
    explicit FullScreenInput(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What hides the pointer on this platform.
    static QCursor hiddenPointer();
    void moved();

    QWidget *window;
    int mouseMoveCount;
};
