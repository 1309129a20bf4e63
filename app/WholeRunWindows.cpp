#include "app/WholeRunWindows.h"

WholeRunWindows& Windows()
{
    static WholeRunWindows windows;
    return windows;
}
