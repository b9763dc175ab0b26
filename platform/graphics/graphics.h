#pragma once
// Everything the program draws with.
#include "platform/graphics/types.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/palette.h"
#include "platform/graphics/region.h"
#include "platform/graphics/rop.h"
#include "platform/graphics/font.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/bitmap.h"
