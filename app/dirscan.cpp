#include "app/dirscan.h"
#include <chrono>
#include <deque>
#include <utility>
#include <vector>
#include "app/catalogue_bitmap.h"
#include "app/catalogue_icon.h"
#include "app/icomain.h"
#include "app/loadahead.h"
#include "app/mygrid.h"
#include "app/utils.h"
#include "nav/dirtree.h"
#include "platform/dos/findfile.h"
#include "platform/dos/streams.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"

namespace {
int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The scan's loader and whether the scan is over, shared by the scan and its window.
struct TDirectoryScan::Shared {
    explicit Shared(TLoadAhead::Loader load) : Loader(std::move(load)) {}
    TLoadAhead Loader;
    bool Over = false;
    void End()
    {
        Over = true;
        Loader.Stop();
    }
};

void TDirectoryScan::Stop()
{
    if (current_)
        current_->End();
}

bool TDirectoryScan::Running() const
{
    return current_ && !current_->Over;
}

void TDirectoryScan::Run(const std::string& dir)
{
    TMainForm& form = form_;
    TCatalogue* const catalogue = form.AppState.Catalogue.get();
    if (!catalogue)
        return;
    // A scan started from the message processing of another (a click in the tree, the mode
    // button) takes over: the running one stops its workers now and leaves everything to it.
    Stop();
    const bool icons = form.AppState.IcoMode;
    // The icons keep their pixels in the store of the catalogue as it is once cleared below; no
    // worker loads before then, and every worker has ended before it is cleared again or goes.
    const auto run = std::make_shared<Shared>(
        [icons, catalogue](const std::string& hostPath) -> std::unique_ptr<TGraphic> {
            if (icons) {
                TIcon icon;
                icon.LoadFromFile(HostPath{hostPath});
                return TCatalogueIcon::Make(catalogue->Store(), *icon.Image());
            }
            auto image = std::make_unique<TCatalogueBitmap>();
            image->LoadFromFile(HostPath{hostPath});
            return image;
        });
    current_ = run;
    // However the scan ends, its workers end with it.
    struct EndGuard {
        std::shared_ptr<Shared> run;
        ~EndGuard() { run->End(); }
    } endGuard{run};

    Screen->SetCursor(crHourGlass);
    form.ClearCatalogue();
    form.FileCount = 0;
    const std::string pattern = icons ? "*.ico" : "*.bmp";
    const std::string prefix = JoinPath(dir);
    // The search runs ahead of the files being inserted by as many as the loader takes. The
    // loader learns what each file is as it opens it, so the search does not ask.
    TSearchRec match;
    int found = FindFirstNames(prefix + pattern, match);
    std::deque<std::pair<std::string, std::string>> given; // name and host path, in search order
    const auto giveAhead = [&] {
        size_t room = run->Loader.Room();
        if (found != 0 || room < run->Loader.Window() / 2)
            return;
        std::vector<std::string> batch;
        for (; found == 0 && room > 0; --room) {
            given.emplace_back(match.Name, match.HostPath);
            batch.push_back(match.HostPath);
            found = FindNext(match);
        }
        run->Loader.Give(std::move(batch));
    };
    giveAhead();
    std::string kindText = " files in ";
    while (!given.empty()) {
        // The status text follows every file, but painting is coalesced to about 60 frames a
        // second: a paint costs far more than loading an icon, so painting after every file
        // would make a large directory crawl.
        const int64_t now = MonotonicMs();
        const bool frameDue = now - lastFrame_ >= FrameMs;
        if (frameDue)
            lastFrame_ = now;
        kindText = icons ? " ICO files in " : " BMP files in ";
        // A file that is not a readable image of the mode's kind makes no entry.
        if (std::unique_ptr<TGraphic> image = run->Loader.Take()) {
            catalogue->Insert(StripExtension(given.front().first), given.front().second, std::move(image));
            if (frameDue)
                form.TopPanel->Update();
        }
        given.pop_front();
        form.BottomPanel->SetCaption(" Loading #" + std::to_string(catalogue->Count()));
        Application->ProcessMessages(FrameMs);
        // Taken over, or the window closed or gone: nothing of the window, nor this scan object
        // it holds, may be touched.
        if (run->Over)
            return;
        giveAhead();
    }
    FindClose(match);

    // Only now does the grid count the entries: until the scan is complete, clicks and commands
    // see no entry.
    form.FileCount = static_cast<int32_t>(catalogue->Count());
    form.Grid->Invalidate();
    if (form.FileCount > 0) {
        form.GridPostScan();
        form.GridClick(form.Grid);
        form.AppState.FirstScanDone = true;
    } else {
        form.GridPanel->SetCaption("No BMP/ICO files found");
        form.Grid->Hide();
    }
    Screen->SetCursor(crDefault);
    form.BottomPanel->SetCaption("  " + std::to_string(form.FileCount) + kindText + dir);
    if (form.FileCount == 0)
        form.SetActiveControl(form.SrcDir);
}
