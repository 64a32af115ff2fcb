#include "qtzorvel.h"

QtZorvel::QtZorvel(QWidget *parent)
    : QtWidget(parent)
{
}
