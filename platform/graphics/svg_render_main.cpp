// pixmorph-svg-render: the converter's SVG renderer, one process per converter job
// (svg_worker.h starts it). It draws each document it is given with librsvg, from the document's
// bytes alone, under limits the kernel holds it to, so that nothing a document holds can reach
// past its own glyph, the memory budget or the time budget.
//
// Placement: the whole document is drawn into a 32 x 32 viewport, as librsvg's
// rsvg_handle_render_document places it and its tools do: the view box (or, without one, the
// document's width and height) is scaled to fit with its aspect ratio kept and aligned as the
// root element's preserveAspectRatio says (centred by default), so a wide drawing is centred with
// bare ground above and below, and preserveAspectRatio="none" stretches it to the square.
#include "platform/graphics/codecs.h"
#include "platform/graphics/svg_inflate.h"
#include "platform/graphics/svg_wire.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Socket = STDIN_FILENO;
constexpr int Side = svgwire::Side;

bool ReadAll(void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = read(Socket, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(const void* buffer, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = write(Socket, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The address space the process holds, which RLIMIT_AS counts.
uint64_t MappedBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    const int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return got == 1 ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Lowers a limit, never past one the process was given.
void LowerLimit(int resource, rlim_t value)
{
    rlimit r{};
    if (getrlimit(resource, &r) != 0)
        return;
    r.rlim_cur = std::min(value, r.rlim_cur);
    setrlimit(resource, &r);
}

// Processor time for one document, counted on top of what the process has used so far and
// raised again for the next (within what the process was given, given): the kernel counts whole
// seconds, so the limit is the budget rounded up, and a second more for the seconds counted so
// far. The converter's own clock ends a document at the budget; this one holds where that
// cannot.
void LimitProcessorTimeForOneDocument(rlim_t given)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const auto seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
    rlimit r{};
    if (getrlimit(RLIMIT_CPU, &r) != 0)
        return;
    r.rlim_cur = std::min({given, r.rlim_max, seconds + 1 + (SvgTimeBudgetMilliseconds + 999) / 1000});
    setrlimit(RLIMIT_CPU, &r);
}

std::string FirstLine(const char* text)
{
    std::string s = text ? text : "";
    return s.substr(0, s.find('\n'));
}

// Draws a document into pixels (straight alpha), or says why it cannot.
std::string Draw(const uint8_t* data, size_t size, uint32_t* pixels)
{
    std::vector<uint8_t> inflated;
    if (std::string failure = InflateCompressedSvg(data, size, MaxSvgFileBytes, inflated); !failure.empty())
        return failure;
    if (!inflated.empty()) {
        data = inflated.data();
        size = inflated.size();
    }
    GError* error = nullptr;
    // A handle made from data has no base URL, and librsvg resolves no reference without one: no
    // file, device or network address an image, a use, a style sheet or an XInclude names is ever
    // opened. Only data: URLs and the document's own elements are drawn.
    RsvgHandle* handle = rsvg_handle_new_from_data(data, size, &error);
    if (!handle) {
        std::string reason = "SVG picture cannot be read: " + FirstLine(error ? error->message : nullptr);
        if (error)
            g_error_free(error);
        return reason;
    }
    std::fill(pixels, pixels + Side * Side, 0u);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_ARGB32, Side, Side, Side * 4);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, Side, Side};
    const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    std::string reason;
    if (!drawn)
        reason = "SVG picture cannot be drawn: " + FirstLine(error ? error->message : nullptr);
    else if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        reason = std::string("SVG picture cannot be drawn: ") + cairo_status_to_string(cairo_status(cr));
    if (error)
        g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!reason.empty())
        return reason;
    // Cairo keeps premultiplied alpha; an icon image holds straight alpha.
    for (int i = 0; i < Side * Side; ++i) {
        const uint32_t p = pixels[i], a = p >> 24;
        if (a == 0 || a == 255)
            continue;
        uint32_t out = a << 24;
        for (int shift : {16, 8, 0})
            out |= std::min<uint32_t>(255, ((p >> shift & 0xFF) * 255 + a / 2) / a) << shift;
        pixels[i] = out;
    }
    return {};
}

} // namespace

// A sanitized build's renderer fails an allocation past its limit as the plain one does (the
// caller of malloc sees it), so that a picture over budget reads the same in every build.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char** argv)
{
    // Started by the converter: the socket on standard input, nothing else open past standard
    // error, the converter's pid as the one argument. Ending with the converter (the kernel
    // kills it when the thread that started it ends) leaves no renderer behind a kill.
    if (argc != 2)
        return 2;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(getppid()) != argv[1])
        return 2;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    close_range(3, ~0u, 0);
    // Nothing may resolve against the user's working directory, and a renderer that fails
    // writes no core and no file.
    if (chdir("/") != 0)
        return 2;
    LowerLimit(RLIMIT_CORE, 0);
    LowerLimit(RLIMIT_FSIZE, 0);
    // The converter's jobs are the parallelism: librsvg's own pool gets one thread, and the
    // threads share one heap, so that the memory limit is the documents' and not spare arenas'.
    setenv("RAYON_NUM_THREADS", "1", 1);
    mallopt(M_ARENA_MAX, 1);

    // One text drawn before the limits: the font set is read once here, so that no document
    // pays for it against its budget.
    {
        static const char warmUp[] = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                     "<text y='8' font-size='8'>x</text></svg>";
        std::vector<uint32_t> pixels(Side * Side);
        Draw(reinterpret_cast<const uint8_t*>(warmUp), sizeof warmUp - 1, pixels.data());
    }
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    const uint64_t startBytes = MappedBytes();
    if (startBytes)
        LowerLimit(RLIMIT_AS, static_cast<rlim_t>(startBytes + SvgMemoryBudgetBytes));
    if (!WriteAll(&svgwire::Ready, sizeof svgwire::Ready))
        return 1;

    std::vector<uint8_t> document;
    std::vector<uint32_t> pixels(Side * Side);
    for (;;) {
        uint32_t size = 0;
        if (!ReadAll(&size, sizeof size))
            return 0;
        std::string reason;
        if (size > MaxSvgFileBytes) {
            reason = "SVG picture is too large";
            document.clear();
            document.shrink_to_fit();
        } else {
            document.resize(size);
            if (!ReadAll(document.data(), size))
                return 0;
        }
        LimitProcessorTimeForOneDocument(cpu.rlim_cur);
        if (reason.empty())
            reason = Draw(document.data(), document.size(), pixels.data());
        if (reason.size() > svgwire::MaxDetail)
            reason.resize(svgwire::MaxDetail);
        if (document.capacity() > (1u << 20))
            std::vector<uint8_t>().swap(document);
        malloc_trim(0);
        // A renderer that keeps much more than it started with (a heap left fragmented by a
        // large document) gives its place to a fresh one rather than pass its bulk to the next.
        svgwire::TReply reply;
        reply.Retire = MappedBytes() > startBytes + SvgMemoryBudgetBytes / 4;
        reply.Drawn = reason.empty();
        reply.Detail = static_cast<uint32_t>(reason.size());
        if (!WriteAll(&reply, sizeof reply))
            return 0;
        if (reply.Drawn ? !WriteAll(pixels.data(), pixels.size() * 4)
                        : !WriteAll(reason.data(), reason.size()))
            return 0;
        if (reply.Retire)
            return 0;
    }
}
