#pragma once
// What the outline's model, input and painting share. Private to the outline.
#include "platform/components/outline.h"

// Room between a node's picture and its text.
inline constexpr int kPictureGap = 4;

inline bool HasPlusMinus(TOutlineStyle s)
{
    return s == osPlusMinusText || s == osPlusMinusPictureText;
}
inline bool HasPicture(TOutlineStyle s)
{
    return s == osPictureText || s == osPlusMinusPictureText || s == osTreePictureText;
}
inline bool HasTree(TOutlineStyle s)
{
    return s == osTreeText || s == osTreePictureText;
}
