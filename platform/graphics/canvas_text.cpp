// Text on a canvas: measured and drawn by the toolkit's font engine, unantialiased, straight into
// the surface's pixels.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_internal.h"
#include "platform/graphics/font_engine.h"
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

QString toQt(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// Malformed UTF-8 becomes replacement characters rather than an error. From here on text is
// handled in UTF-16 units, the same units QString counts in, so an index into one is valid in the
// other.
std::u16string fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU16String();
}

// A line of text as drawn: the characters, and which of them a prefix marked.
struct Line {
    std::u16string Text;
    // Ascending indices into Text, in UTF-16 units, counted after the prefixes are gone.
    std::vector<int> Underline;
};

// "&x" shows x underlined, "&&" shows "&", a final "&" shows nothing.
Line stripPrefixes(const std::u16string& s)
{
    Line out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 >= s.size())
                break;
            ++i;
            // The character after the prefix is not stored yet, so the present length of Text is
            // the index it will get. "Save && E&xit" gives "Save & Exit" with Underline {8}.
            if (s[i] != u'&')
                out.Underline.push_back(static_cast<int>(out.Text.size()));
        }
        out.Text.push_back(s[i]);
    }
    return out;
}

// Takes the half-open range [from, to) and shifts the marks in it to count from the new start;
// marks outside are dropped.
Line slice(const Line& l, size_t from, size_t to)
{
    Line out;
    out.Text = l.Text.substr(from, to - from);
    for (int u : l.Underline)
        if (u >= static_cast<int>(from) && u < static_cast<int>(to))
            out.Underline.push_back(u - static_cast<int>(from));
    return out;
}

struct Measure {
    // Borrowed from the font engine, which must outlive this object; DrawText holds the engine for
    // that reason.
    const QFontMetrics& M;
    bool ExpandTabs;
    // Used as a divisor, so it must be at least 1.
    int TabWidth;
    // Width of a line, with tabs moved to the next stop when expanded.
    int width(const std::u16string& s) const
    {
        if (!ExpandTabs)
            return M.horizontalAdvance(toQt(s));
        int x = 0;
        size_t start = 0;
        for (;;) {
            const size_t tab = s.find(u'\t', start);
            x += M.horizontalAdvance(toQt(s.substr(start, tab == std::u16string::npos ? tab : tab - start)));
            if (tab == std::u16string::npos)
                return x;
            // A tab moves on even from an exact stop. With TabWidth 56, x = 0 goes to 56, and both
            // 56 and 60 go to 112.
            x = (x / TabWidth + 1) * TabWidth;
            start = tab + 1;
        }
    }
};

// Breaks a paragraph between words so that each line fits limit; a word wider than the limit
// stays whole on a line of its own. Blanks at a break are dropped.
std::vector<Line> wrap(const Line& para, const Measure& m, int limit)
{
    std::vector<Line> lines;
    const std::u16string& p = para.Text;
    const size_t n = p.size();
    size_t start = 0;
    // An empty paragraph still yields one empty line, so a blank line in the text keeps its
    // height.
    if (n == 0)
        lines.push_back(Line{});
    while (start < n) {
        // End of the last word accepted for this line; 0 means none yet. With 10-pixel characters
        // and a limit of 50, "aa bb cc" accepts ends 2 and 5, then "aa bb cc" measures 80 and the
        // line is "aa bb".
        size_t best = 0;
        size_t i = start;
        while (i < n) {
            size_t j = i;
            while (j < n && p[j] == u' ')
                ++j;
            while (j < n && p[j] != u' ')
                ++j;
            // Blanks at the end of the paragraph are left out of the measurement, so they cannot
            // push a fitting word to the next line.
            size_t end = j;
            while (end > start && p[end - 1] == u' ')
                --end;
            // The first word is accepted unmeasured. That lets an overwide word through and
            // guarantees that start advances, so the outer loop ends.
            if (best != 0 && m.width(p.substr(start, end - start)) > limit)
                break;
            best = j;
            i = j;
        }
        size_t end = best;
        while (end > start && p[end - 1] == u' ')
            --end;
        lines.push_back(slice(para, start, end));
        start = best;
        // Only blanks after a break are skipped; those that open the paragraph stay as
        // indentation.
        while (start < n && p[start] == u' ')
            ++start;
    }
    return lines;
}

} // namespace

// Draws one run without interpreting tabs or prefixes. x and y are canvas coordinates and get
// origin_ added here, while clip must already be in surface coordinates.
void TCanvas::drawTextLine(int x, int y, const std::u16string& text, const std::vector<int>& underline,
                           const TRect& clip, bool opaque)
{
    const auto engine = font_.Engine();
    const QFontMetrics& m = engine->Metrics;
    const QString s = toQt(text);
    const TRect box = gfx::offsetRect(Bounds(x, y, m.horizontalAdvance(s), m.height()), origin_);
    const TRect r = gfx::intersect(box, clip);
    if (r.IsEmpty())
        return;
    // The background has to go in before the glyphs, and covers just the visible part of the
    // text's own box.
    if (opaque) {
        const uint32_t back = ResolvePixel(BackgroundColor());
        for (int yy = r.Top; yy < r.Bottom; ++yy)
            std::fill(surface_->ScanLine(yy) + r.Left, surface_->ScanLine(yy) + r.Right, back);
    }
    const uint32_t ink = ResolvePixel(TextColor());
    {
        // The image wraps the surface's memory without copying it. Stride counts pixels and QImage
        // wants bytes, hence the 4. The enclosing block ends the painter before the rows are
        // touched directly again.
        QImage image(reinterpret_cast<uchar*>(surface_->Bits()), surface_->Width(), surface_->Height(),
                     static_cast<qsizetype>(surface_->Stride()) * 4, QImage::Format_RGB32);
        QPainter p(&image);
        p.setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
        p.setFont(engine->Font);
        p.setPen(QColor::fromRgb(ink));
        // The toolkit places text by its baseline, so the ascent is added. The position comes from
        // box, not r, so that clipping cuts the text instead of shifting it.
        p.drawText(QPoint(box.Left, box.Top + m.ascent()), s);
        for (int u : underline) {
            if (u < 0 || u >= s.size())
                continue;
            // The mark starts after the advance of everything to its left, which matches the drawn
            // glyphs because the engine's font has kerning off.
            const int ux = box.Left + m.horizontalAdvance(s.left(u));
            const int uw = m.horizontalAdvance(s.mid(u, 1));
            p.fillRect(QRect(ux, box.Top + m.ascent() + std::max(1, m.underlinePos()), uw,
                             std::max(1, m.lineWidth())),
                       QColor::fromRgb(ink));
        }
    }
    // The toolkit writes an opaque alpha byte; the surface keeps it zero.
    for (int yy = r.Top; yy < r.Bottom; ++yy) {
        uint32_t* row = surface_->ScanLine(yy);
        for (int xx = r.Left; xx < r.Right; ++xx)
            row[xx] &= 0xFFFFFF;
    }
    finish(r);
}

int TCanvas::TextWidth(const std::string& text) const
{
    return font_.Engine()->Metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// One line's height whatever the text holds; line breaks add nothing and an empty string has the
// same height.
int TCanvas::TextHeight(const std::string&) const
{
    return font_.Engine()->Metrics.height();
}

TSize TCanvas::TextExtent(const std::string& text) const
{
    return TSize{TextWidth(text), TextHeight(text)};
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    const std::u16string s = fromUtf8(text);
    TRect clip;
    if (Target(clip))
        drawTextLine(x, y, s, {}, clip, bkMode_ == bmOpaque);
    // The pen moves to the end of the text even when Target fails and nothing is drawn. It stays
    // in canvas coordinates, without origin_.
    penPos_ = Point(x + font_.Engine()->Metrics.horizontalAdvance(toQt(s)), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
    TRect clip;
    if (!Target(clip))
        return;
    const TRect c = gfx::intersect(gfx::offsetRect(gfx::normalized(r), origin_), clip);
    if (c.IsEmpty())
        return;
    if (bkMode_ == bmOpaque) {
        const uint32_t back = ResolvePixel(BackgroundColor());
        for (int yy = c.Top; yy < c.Bottom; ++yy)
            std::fill(surface_->ScanLine(yy) + c.Left, surface_->ScanLine(yy) + c.Right, back);
        // The whole rectangle has been painted, so it is finished on its own: drawTextLine covers
        // just the text's box and may return early.
        finish(c);
    }
    drawTextLine(x, y, fromUtf8(text), {}, c, false);
}

// Returns the height of all lines, even when clipping leaves nothing to draw. r is written only
// under DT_CALCRECT.
int TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags)
{
    const auto engine = font_.Engine();
    const QFontMetrics& fm = engine->Metrics;
    const Measure m{fm, (flags & DT_EXPANDTABS) != 0, std::max(1, 8 * fm.averageCharWidth())};
    const int lineHeight = fm.height();

    // Paragraphs at the line breaks (none for a single line), then prefixes, then wrapping.
    std::u16string all = fromUtf8(text);
    // Done before wrapping, so that a tab turned blank is also a place where a line can break.
    if (!(flags & DT_EXPANDTABS))
        for (char16_t& c : all)
            if (c == u'\t')
                c = u' ';
    std::vector<std::u16string> paras;
    if (flags & DT_SINGLELINE) {
        for (char16_t& c : all)
            if (c == u'\r' || c == u'\n')
                c = u' ';
        paras.push_back(all);
    } else {
        size_t start = 0;
        // Runs one past the end to flush the last paragraph. "a\r\nb" gives "a" and "b"; "a\n"
        // gives just "a", as a final break opens no new line; empty text gives no lines and height
        // 0.
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == u'\r' || all[i] == u'\n') {
                if (i < all.size() || start < all.size())
                    paras.push_back(all.substr(start, i - start));
                if (i + 1 < all.size() && all[i] == u'\r' && all[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    std::vector<Line> lines;
    for (const std::u16string& p : paras) {
        Line l = (flags & DT_NOPREFIX) ? Line{p, {}} : stripPrefixes(p);
        if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) {
            for (Line& w : wrap(l, m, r.Right - r.Left))
                lines.push_back(std::move(w));
        } else {
            lines.push_back(std::move(l));
        }
    }
    const int height = lineHeight * static_cast<int>(lines.size());
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, m.width(l.Text));
        r.Right = r.Left + widest;
        r.Bottom = r.Top + height;
        return height;
    }
    TRect clip;
    if (!Target(clip))
        return height;
    if (!(flags & DT_NOCLIP))
        clip = gfx::intersect(clip, gfx::offsetRect(gfx::normalized(r), origin_));
    if (clip.IsEmpty())
        return height;
    int y = r.Top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_BOTTOM)
            y = r.Bottom - height;
        else if (flags & DT_VCENTER)
            y = r.Top + (r.Bottom - r.Top - height) / 2;
    }
    const bool opaque = bkMode_ == bmOpaque;
    for (const Line& l : lines) {
        const int w = m.width(l.Text);
        int x = r.Left;
        // A line wider than r gets a negative offset and spills over both sides: width 100 and w =
        // 120 start it 10 pixels left of r.
        if (flags & DT_CENTER)
            x = r.Left + (r.Right - r.Left - w) / 2;
        else if (flags & DT_RIGHT)
            x = r.Right - w;
        // Tabs split the line into runs placed at their stops.
        size_t start = 0;
        int cx = x;
        for (;;) {
            const size_t tab = m.ExpandTabs ? l.Text.find(u'\t', start) : std::u16string::npos;
            const size_t end = tab == std::u16string::npos ? l.Text.size() : tab;
            const Line run = slice(l, start, end);
            if (!run.Text.empty())
                drawTextLine(cx, y, run.Text, run.Underline, clip, opaque);
            if (tab == std::u16string::npos)
                break;
            // Stops are counted from the line's start x, by the same arithmetic as Measure::width;
            // if the two differed, centred and right-aligned lines would be misplaced. With
            // TabWidth 56, a 14-pixel run puts the next one at x + 56.
            const int runEnd = cx - x + fm.horizontalAdvance(toQt(run.Text));
            cx = x + (runEnd / m.TabWidth + 1) * m.TabWidth;
            start = tab + 1;
        }
        y += lineHeight;
    }
    return height;
}
