/*
 * Runs the renderer as a child process and talks to it over a socket pair under deadlines. Render
 * starts a child if none is running, sends the length and the document, then reads a fixed-size
 * reply and the picture or reason it announces. pid_ and socket_ are set and cleared together, and
 * a pid_ above zero means a child still to be collected. A broken exchange or a timeout ends the
 * child before the exception is raised, so the next document does not meet leftover bytes.
 */
#include "platform/graphics/svg_worker.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/svg_wire.h"
#include "platform/graphics/types.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Start-up reads the font set, which on a cold cache takes a while; no document waits on it.
constexpr std::chrono::seconds StartBudget{10};

[[noreturn]] void Fail(const std::string& reason)
{
    throw EInvalidGraphic(reason);
}

std::string Budget()
{
    return std::to_string(SvgTimeBudgetMilliseconds / 1000) + " s";
}

// Byte ranges to send and to fill, worked through with one poll loop against a deadline.
struct TTransfer {
    const uint8_t* Out = nullptr;
    size_t OutLeft = 0;
    const uint8_t* Then = nullptr; // sent after Out
    size_t ThenLeft = 0;
    uint8_t* In = nullptr;
    size_t InLeft = 0;
};

enum class TIo { Done, Ended, TimedOut };

// Sends what is to send and fills what is to fill, whichever the renderer is ready for; Ended
// when its end of the socket closed (it has ended).
TIo Exchange(int fd, TTransfer& t, Clock::time_point deadline)
{
    // Only the input decides when this is done: a reply may come before all output has gone, and
    // what is unsent stays in t for a later call.
    while (t.InLeft > 0) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return TIo::TimedOut;
        // POLLOUT is asked for only while there is something to send; an idle socket is nearly
        // always writable and would make poll return at once, over and over.
        pollfd p{fd, static_cast<short>(POLLIN | (t.OutLeft ? POLLOUT : 0)), 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if ((ready < 0 && errno != EINTR) || (ready > 0 && (p.revents & POLLNVAL)))
            return TIo::Ended;
        if (ready <= 0)
            continue;
        // A hang-up is read too: bytes the renderer wrote before it ended are still delivered, and
        // recv gives 0 only after them.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = recv(fd, t.In, t.InLeft, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return TIo::Ended;
            if (n > 0) {
                t.In += n;
                t.InLeft -= static_cast<size_t>(n);
            }
        }
        if (t.OutLeft && (p.revents & POLLOUT)) {
            // Without MSG_NOSIGNAL, writing to a renderer that has ended would raise SIGPIPE and
            // by default kill the whole converter.
            const ssize_t n = send(fd, t.Out, t.OutLeft, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return TIo::Ended;
            if (n > 0) {
                t.Out += n;
                t.OutLeft -= static_cast<size_t>(n);
            }
            if (t.OutLeft == 0) {
                // The second range moves up and the spent one takes its place with length 0, so
                // the next swap leaves nothing to send.
                std::swap(t.Out, t.Then);
                std::swap(t.OutLeft, t.ThenLeft);
            }
        }
    }
    return TIo::Done;
}

bool Executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string SvgRendererPath()
{
    if (const char* given = std::getenv("PIXMORPH_SVG_RENDERER"); given && *given)
        return given;
    std::string self(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0)
        return "pixmorph-svg-render";
    self.resize(static_cast<size_t>(n));
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    const std::string beside = dir + "pixmorph-svg-render";
    return Executable(beside) ? beside : dir + PIXMORPH_SVG_RENDERER_FROM_BIN;
}

TSvgWorker::~TSvgWorker()
{
    if (pid_ > 0)
        stop();
}

// Needs a running or uncollected child. One that had already exited keeps its own exit status
// despite the SIGKILL, which lets the callers tell why it ended.
int TSvgWorker::stop()
{
    close(socket_);
    socket_ = -1;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

void TSvgWorker::start()
{
    const std::string path = SvgRendererPath();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        Fail(std::string("SVG renderer cannot be started: ") + std::strerror(errno));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in the order added, so the socket must be on standard input before
    // everything above standard error is closed.
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals would pass through exec; resetting both lets SIGXCPU and the
    // others act by default in the renderer.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The renderer compares this with getppid() and exits if they differ, as when the converter
    // died meanwhile.
    std::string parent = std::to_string(getpid());
    std::string program = path;
    char* argv[] = {program.data(), parent.data(), nullptr};
    pid_t pid = -1;
    const int refused = posix_spawn(&pid, path.c_str(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    // While a copy of the renderer's end stayed open here, its exit would not show as end of
    // stream.
    close(ends[1]);
    if (refused) {
        close(ends[0]);
        Fail("SVG renderer cannot be started: " + path + ": " + std::strerror(refused));
    }
    // Stored before the handshake, since stop() needs both to collect a child that does not report
    // ready.
    pid_ = pid;
    socket_ = ends[0];
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    uint32_t ready = 0;
    TTransfer t;
    t.In = reinterpret_cast<uint8_t*>(&ready);
    t.InLeft = sizeof ready;
    const TIo io = Exchange(socket_, t, Clock::now() + StartBudget);
    if (io != TIo::Done || ready != svgwire::Ready) {
        const int status = stop();
        Fail("SVG renderer " + path + " did not start" +
             (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")" : ""));
    }
}

void TSvgWorker::failStopped(bool timedOut)
{
    const int status = stop();
    // Tested before the status, because stop() has itself sent SIGKILL and a timeout would
    // otherwise read as a kill from elsewhere.
    if (timedOut)
        Fail("SVG picture takes longer than " + Budget() + " to draw");
    if (WIFSIGNALED(status)) {
        switch (WTERMSIG(status)) {
        case SIGXCPU:
            Fail("SVG picture takes more than " + Budget() + " of processor time to draw");
        case SIGKILL:
            Fail("SVG renderer was killed while drawing it");
        case SIGABRT:
            // librsvg and the libraries under it abort when an allocation fails, which the
            // address-space limit makes the usual way to end here.
            Fail("SVG picture needs more than the " + std::to_string(SvgMemoryBudgetBytes >> 20) +
                 " MB an SVG picture may use, or breaks the renderer");
        default:
            Fail("SVG renderer stopped on signal " + std::to_string(WTERMSIG(status)) + " while drawing it");
        }
    }
    Fail("SVG renderer ended while drawing it (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
}

TSvgWorker::TPixels TSvgWorker::Render(const uint8_t* data, size_t size)
{
    if (size > MaxSvgFileBytes)
        Fail("SVG picture is too large");
    // A renderer that ended between documents (killed from outside, say) costs no document.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        close(socket_);
        socket_ = -1;
    }
    if (pid_ < 0)
        start();
    // Taken after start() and shared by both exchanges, so the reply and the picture together stay
    // within one budget.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SvgTimeBudgetMilliseconds);
    const auto length = static_cast<uint32_t>(size);
    svgwire::TReply reply;
    TTransfer t;
    t.Out = reinterpret_cast<const uint8_t*>(&length);
    t.OutLeft = sizeof length;
    t.Then = data;
    t.ThenLeft = size;
    t.In = reinterpret_cast<uint8_t*>(&reply);
    t.InLeft = sizeof reply;
    TIo io = Exchange(socket_, t, deadline);
    TPixels pixels{};
    std::string detail;
    if (io == TIo::Done) {
        if (reply.Drawn) {
            t.In = reinterpret_cast<uint8_t*>(pixels.data());
            t.InLeft = sizeof pixels;
        } else if (reply.Detail <= svgwire::MaxDetail) {
            detail.resize(reply.Detail);
            t.In = reinterpret_cast<uint8_t*>(detail.data());
            t.InLeft = detail.size();
        } else {
            // With a length over the limit the stream can no longer be followed, so the renderer
            // is ended like a broken one.
            io = TIo::Ended;
        }
    }
    if (io == TIo::Done)
        io = Exchange(socket_, t, deadline);
    if (io != TIo::Done)
        failStopped(io == TIo::TimedOut);
    // Comes after the picture or reason is in, as it closes the socket; the next call then starts
    // a fresh renderer.
    if (reply.Retire)
        stop();
    // A refused document leaves the renderer running for the next one unless it asked to retire.
    if (!reply.Drawn)
        Fail(detail.empty() ? "SVG picture cannot be drawn" : detail);
    return pixels;
}
