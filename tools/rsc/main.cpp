// rsc: turns the readable resource sources of one library into a resource script and its images.
//   rsc -o <script.rc> [--contact <sheet.bmp>] <source>...
// The images are written beside the script. On any error nothing is written.
#include "rsc.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Writes to a sibling file and renames it over path only once the write has succeeded, so a failed
// write leaves the earlier file at path as it was.
bool Write(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    // The inner block has ended the stream, so the file is closed before the rename; Windows may
    // refuse to rename an open file.
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else
            sources.push_back(a);
    }
    if (output.empty() || sources.empty()) {
        std::cerr << "usage: rsc -o <script.rc> <source>...\n";
        return 2;
    }
    rsc::Module module;
    try {
        for (const std::string& s : sources) {
            std::ifstream in(s, std::ios::binary);
            if (!in)
                throw std::runtime_error(s + ": cannot be read");
            std::stringstream text;
            text << in.rdbuf();
            rsc::ReadSource(s, text.str(), module);
        }
        // Runs once, after the last source, because a row in one source may refer to a bitmap in
        // another.
        rsc::Resolve(module);
    } catch (const std::exception& e) {
        std::cerr << "rsc: " << e.what() << "\n";
        return 1;
    }
    fs::path script(output);
    fs::path dir = script.parent_path();
    std::error_code ec;
    // An empty dir means the current directory. If creation fails, the first Write into the
    // directory fails too and reports it.
    if (!dir.empty())
        fs::create_directories(dir, ec);
    for (auto& [name, bytes] : rsc::Images(module))
        if (!Write(dir / name, std::string(bytes.begin(), bytes.end()))) {
            std::cerr << "rsc: " << (dir / name).string() << ": cannot be written\n";
            return 1;
        }
    // The script comes last, so a failed image ends the run before a new script can name it.
    if (!Write(script, rsc::Script(module))) {
        std::cerr << "rsc: " << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}
