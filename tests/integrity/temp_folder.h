/*
 * Gives tests a scratch folder of their own and byte-level file helpers. TempFolder makes a
 * uniquely named folder under the system temporary folder when it is built and removes the whole
 * tree when it is destroyed, so the folder lasts exactly as long as the object in scope. writeFile
 * and readFile move raw bytes to and from paths inside it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer,
        // and the finished name is read back from that same string.
        std::string pattern = (std::filesystem::temp_directory_path() / "wendle-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Errors from removal go into ec, so the destructor does not throw.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Missing parent folders are made first, so a nested path can be written in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
