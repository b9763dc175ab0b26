/*
 * Gives the size held by Screen, or 640 by 480 while there is no Screen, and fixed pixel sizes for
 * the other metrics. An index without a case gives 0.
 */
#include "platform/ui/winapi_metrics.h"

#include "platform/ui/screen.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return Screen ? Screen->Width() : 640;
    case SM_CYSCREEN:
        return Screen ? Screen->Height() : 480;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 16;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    default:
        return 0;
    }
}
