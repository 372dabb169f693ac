// pclxl_render JOB OUT-PREFIX [WIDTH HEIGHT]: decodes the PCL XL part of a job file strictly and writes each
// page as OUT-PREFIX-N.png (N from 1).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "xlraster.h"

int main(int argc, char** argv) {
    // Width and height come together or not at all, hence 3 or 5. Status 2 is a usage error, 1 a
    // failure while reading, drawing or writing.
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: pclxl_render JOB OUT-PREFIX [WIDTH HEIGHT]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> xl = xlraster::XlPartOfJob(job);
    if (xl.empty()) {
        std::fprintf(stderr, "no PCL XL stream in %s\n", argv[1]);
        return 1;
    }
    // The result is not tested here, as Render refuses a stream that did not decode and passes its
    // error on.
    xldec::Result r = xldec::Decode(xl);
    xlraster::Options o;
    if (argc == 5) {
        o.width = std::stoi(argv[3]);
        o.height = std::stoi(argv[4]);
    }
    std::vector<xlraster::Page> pages;
    std::string error;
    // A failure ends the program before a file is written, so pages drawn up to that point are not
    // saved.
    if (!xlraster::Render(r, &pages, &error, o)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string path = std::string(argv[2]) + "-" + std::to_string(i + 1) + ".png";
        if (!xlraster::WritePng(path, pages[i])) {
            // Pages written before this one stay on disk.
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %d x %d\n", path.c_str(), pages[i].width, pages[i].height);
    }
    return 0;
}
