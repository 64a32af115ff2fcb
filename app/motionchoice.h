#pragma once

#include "fieldkernel.h"

#include <QByteArray>
#include <QStringList>

// Which motion the program shows, from the command line, ZORVEL_MOTION and the
// desktop's own reduce-motion choice.
namespace MotionChoice {

// Takes every --calm out of `arguments`, wherever it stands, so the mode table sees
// the rest as it would without it; true if there was one.
bool takeCalmArgument(QStringList *arguments);

struct Inputs
{
    bool calmArgument = false;
    bool variableSet = false;
    QByteArray variable; // ZORVEL_MOTION
    bool systemReduced = false;
};

struct Choice
{
    FieldKernel::Motion motion;
    // One line for standard error when the variable had a value it does not accept.
    QByteArray warning;
};

// The variable, when it is calm or normal, decides; otherwise calm if the argument or
// the system asks for it.
Choice choose(const Inputs &inputs);

// Whether the variable alone decides, so the system need not be asked.
bool variableDecides(const Inputs &inputs);

} // namespace MotionChoice
