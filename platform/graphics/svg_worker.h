#pragma once
// SVG documents are drawn by librsvg in a process of our own, pixmorph-svg-render
// (svg_render_main.cpp), never in the converter's: a third-party renderer cannot be stopped from
// inside once it runs, and a document can ask it for gigabytes or minutes. The renderer starts
// with nothing open but its socket to us (standard input; standard output and error go to
// /dev/null), its working directory at "/", no core dumps or file writes, an address-space limit
// of its start-up size plus SvgMemoryBudgetBytes and a processor-time limit per document; we end
// it when a document takes longer than SvgTimeBudgetMilliseconds, and it ends itself with us.
//
// One TSvgWorker holds at most one renderer, started when the first document comes, kept for the
// documents after it and started afresh after it ends (killed, over a limit, or grown): the
// batch converter has one a job thread (RenderSvgAsIcon keeps it with the thread), so a run has
// at most as many renderer processes as jobs, and each lives no longer than its thread.
//
// The renderer is found at $PIXMORPH_SVG_RENDERER when that is set (the tests set it), else beside
// the running program, else at ../lib/pixmorph/ from the program's directory (as installed).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

class TSvgWorker {
public:
    static constexpr int Side = 32;
    using TPixels = std::array<uint32_t, Side * Side>; // 0xAARRGGBB, straight alpha, rows top-down

    TSvgWorker() = default;
    ~TSvgWorker();
    TSvgWorker(const TSvgWorker&) = delete;
    TSvgWorker& operator=(const TSvgWorker&) = delete;

    // Draws a document (plain or gzip-compressed SVG) into a 32 x 32 viewport. Raises
    // EInvalidGraphic with the reason when the document cannot be read or drawn, when it is over
    // a budget, or when no renderer can be started. Never waits on a document longer than the
    // time budget.
    TPixels Render(const uint8_t* data, size_t size);

    // The renderer's process, or -1 while none runs.
    pid_t Process() const { return pid_; }

private:
    void start();
    // Ends the renderer (SIGKILL: it holds no state) and collects it; its wait status.
    int stop();
    [[noreturn]] void failStopped(bool timedOut);

    pid_t pid_ = -1;
    int socket_ = -1;
};

// Where the renderer program is looked for (see above).
std::string SvgRendererPath();
