/*
 * Builds and removes temporary directory trees, reads files and listings back for tests, and swaps
 * environment variables in and out. Creating, writing and reading throw on failure, so a test
 * stops there. The cleanup and the queries take an error_code instead: a destructor must not
 * throw, and an unreadable path simply counts as absent or empty.
 */
#include "testutil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testutil {

TempDir::TempDir()
{
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // buffer; afterwards templ holds the name of the directory created.
    std::string templ = (fs::temp_directory_path() / "pixmorph-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only directories behind; make them writable again before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The owner bits are added before the iterator advances, since advancing is what opens
        // this directory. Links are skipped because setting permissions follows them and would
        // change a target outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& rel, const std::vector<uint8_t>& bytes) const
{
    fs::path p = fs::path(path_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

void TempDir::write(const std::string& rel, const std::string& text) const
{
    write(rel, std::vector<uint8_t>(text.begin(), text.end()));
}

void TempDir::mkdir(const std::string& rel) const
{
    fs::create_directories(fs::path(path_) / rel);
}

std::vector<uint8_t> readFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + hostPath);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& hostPath)
{
    std::error_code ec;
    return fs::exists(hostPath, ec);
}

std::vector<std::string> listDir(const std::string& hostPath)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(hostPath, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name)
{
    const char* old = std::getenv(name.c_str());
    // Remembers unset apart from empty, so that an empty variable comes back empty and an unset
    // one is removed again.
    hadOld_ = old != nullptr;
    if (old)
        old_ = old;
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (hadOld_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace testutil
