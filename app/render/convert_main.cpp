// pixmorph-convert: batch conversion of icons into button glyph bitmaps (see convert.h).
#include "app/render/convert.h"
#include "platform/graphics/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// An output stream buffer straight onto a descriptor: the reports' own copy of standard error.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize done = 0; done < n;) {
            const ssize_t w = write(fd_, s + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return done;
            done += w;
        }
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int fd_;
};

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Standard error is for the reports: what the libraries below print there on their own (the
    // class library's messages, the PNG decoder's errors, which it writes itself) would read as
    // one. The reports keep a copy of the descriptor and the libraries get nothing.
    SilenceLibraryMessages();
    const int reportsFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (reportsFd < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0)
        return RunConvert(args, ConvertStreams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
    close(nowhere);
    DescriptorBuffer reportsBuffer(reportsFd);
    std::ostream reports(&reportsBuffer);
    return RunConvert(args, ConvertStreams{std::cout, reports, isatty(reportsFd) == 1});
}
