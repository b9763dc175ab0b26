#pragma once
// The toolkit side of a TFont. Private to platform/graphics.
#include <QFont>
#include <QFontMetrics>
#include "platform/graphics/font.h"

struct TFontEngine {
    explicit TFontEngine(const QFont& f) : Font(f), Metrics(f) {}
    QFont Font;
    QFontMetrics Metrics;
};

// Raises EOutOfResources when there is no application object: fonts need one.
void RequireFontSystem();
