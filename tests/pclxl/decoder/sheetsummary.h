// A summary of the sheets of a decoded PCL XL job: per BeginPage..EndPage the page attributes, the copies,
// the user streams executed, and every test page placed on the side with the page transform in force.
// A test page draws one marker: a filled rectangle (the Rectangle operator) whose height is kMarkerHeight
// and whose width is its number times kMarkerStep, so a side without a marker is blank.
#pragma once

#include <string>
#include <vector>

#include "xldecoder.h"

namespace xldec {

constexpr int kMarkerHeight = 37;
constexpr int kMarkerStep = 20;

struct Placement {
    int marker = 0;      // the page's number
    double x = 0, y = 0; // where the page's origin lies on the side
    int rotation = 0;    // degrees, 0 to 359
    double scale = 1;    // the x scale in force (1 = 100 %)
};

struct Side {
    int source = -1, orientation = -1, duplex = -1; // duplex: -1 simplex, else the DuplexPageMode value
    std::string size;                               // the MediaSize name, or "WxH" of a custom size
    std::string mediaType;
    int copies = 1;
    std::vector<std::string> streams; // executed user streams, in order
    std::vector<Placement> pages;
};

// Sides in order; attributes a BeginPage leaves out keep the previous side's value (the printer keeps
// them too).
std::vector<Side> SummariseSides(const Result& r);
// The markers of the sides, e.g. "1,2|3|" for two sides with pages 1 and 2, then 3, then a blank side.
std::string MarkerList(const std::vector<Side>& sides);

} // namespace xldec
