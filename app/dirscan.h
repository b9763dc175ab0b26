#pragma once
// The main window's scan: fills its catalogue with a directory's images of the mode's kind,
// loaded ahead on worker threads while the window reports progress and serves input.
#include <cstdint>
#include <memory>
#include <string>

class TMainForm;

class TDirectoryScan {
public:
    explicit TDirectoryScan(TMainForm& form) : form_(form) {}
    // A scan whose message processing destroyed the window stops before it touches it again.
    ~TDirectoryScan() { Stop(); }
    TDirectoryScan(const TDirectoryScan&) = delete;
    TDirectoryScan& operator=(const TDirectoryScan&) = delete;

    // Empties the catalogue and fills it from dir. A scan started from the message processing of
    // another takes over; the one taken over, or whose window closes or goes, returns at once.
    void Run(const std::string& dir);
    // A scan under way ends its workers now and leaves the window alone from here on.
    void Stop();
    bool Running() const;

private:
    TMainForm& form_;
    // The scan under way, shared with it: a scan taken over by another, or whose window closes
    // or goes, learns so from here without touching the window.
    struct Shared;
    std::shared_ptr<Shared> current_;
    // The scan's progress is painted at most once a frame.
    static constexpr int64_t FrameMs = 16;
    int64_t lastFrame_ = 0;
};
