#include "motionchoice.h"

namespace MotionChoice {

bool takeCalmArgument(QStringList *arguments)
{
    // Entry 0 is the program's path, never an option.
    bool found = false;
    for (int k = arguments->size() - 1; k >= 1; --k) {
        if (arguments->at(k) == QLatin1String("--calm")) {
            arguments->removeAt(k);
            found = true;
        }
    }
    return found;
}

bool variableDecides(const Inputs &inputs)
{
    return inputs.variableSet && (inputs.variable == "calm" || inputs.variable == "normal");
}

Choice choose(const Inputs &inputs)
{
    if (variableDecides(inputs))
        return {inputs.variable == "calm" ? FieldKernel::Motion::Calm
                                          : FieldKernel::Motion::Normal,
                {}};
    Choice choice{inputs.calmArgument || inputs.systemReduced ? FieldKernel::Motion::Calm
                                                               : FieldKernel::Motion::Normal,
                  {}};
    if (inputs.variableSet)
        choice.warning = "ZORVEL_MOTION: \"" + inputs.variable.left(40)
            + "\" is neither calm nor normal; left to the command line and the system\n";
    return choice;
}

} // namespace MotionChoice
