// Prints the listing of a PCL XL stream file, or of a whole job framed by PJL (one that opens with a UEL):
// pclxl_list FILE [--fragment]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "pjlreader.h"
#include "xldecoder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pclxl_list FILE [--fragment]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xldec::Options options;
    options.expectHeader = !(argc > 2 && std::string(argv[2]) == "--fragment");
    if (bytes.size() >= 9 && std::string(bytes.begin(), bytes.begin() + 9) == pjldec::kUel) {
        pjldec::Job job = pjldec::ReadJob(bytes, options);
        std::fputs(job.Listing().c_str(), stdout);
        return job.ok ? 0 : 1;
    }
    xldec::Result r = xldec::Decode(bytes, options);
    std::fputs(r.Listing().c_str(), stdout);
    return r.ok ? 0 : 1;
}
