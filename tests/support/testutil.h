#pragma once
// Helpers shared by the tests: temporary directory trees and file contents.
#include <string>
#include <vector>
#include <cstdint>

namespace testutil {

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Host path of a name inside the directory ("a/b.ico" -> "<dir>/a/b.ico").
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    // Creates the parent directories of rel as needed and writes the bytes.
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) const;
    void write(const std::string& rel, const std::string& text) const;
    void mkdir(const std::string& rel) const;

private:
    std::string path_;
};

// A word as a POSIX shell reads it back unchanged: in single quotes, a quote inside as '\''.
inline std::string ShellQuoted(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Sets a test seam (a variable the code under test reads) for the lifetime of the object.
template <typename T> class Seam {
public:
    Seam(T& seam, T value) : seam_(seam), old_(seam) { seam_ = value; }
    ~Seam() { seam_ = old_; }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

private:
    T& seam_;
    T old_;
};

std::vector<uint8_t> readFile(const std::string& hostPath);
bool fileExists(const std::string& hostPath);
// The names in a host directory ("." and ".." left out), sorted; empty when it cannot be read.
std::vector<std::string> listDir(const std::string& hostPath);

// Sets an environment variable for the lifetime of the object and restores the old value after.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::string old_;
    bool hadOld_;
};

} // namespace testutil
