// The resource compiler of the driver's resource libraries: readable sources (data/resources/) to
// resource scripts for windres and the images they name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rsc {

// An error in a source, with the place it was found.
struct SourceError : std::runtime_error {
    SourceError(const std::string& file, int line, const std::string& what)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

struct Place {
    std::string file;
    int line = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Control {
    Place at;
    int id = 0;
    std::string kind; // kind word of the control table
    std::string text; // placeholder text
    std::optional<Rect> rect;
    std::vector<std::string> words; // extra style words
    bool overlap = false;           // may overlap other controls (declared in the source)
    int width = 0;                  // the width a flowed control needs for its caption (0: its kind's)
    Rect placed;                    // the rectangle written
    std::string cls;                // class name written
    uint32_t style = 0;             // style written
};

struct Dialog {
    Place at;
    int id = 0;
    int language = 0;
    std::string kind; // template kind word (P, M, Mv, m, m0, C, Cv, Cc, W)
    int x = 0, y = 0, w = 0, h = 0;
    std::optional<std::string> caption;
    bool ex = false;
    int fontSize = 9;
    std::string fontName = "MS Shell Dlg";
    std::string owner;
    int count = -1;
    std::string countReason;
    std::vector<Control> controls;
};

struct MenuItem {
    bool popup = false;
    bool separator = false;
    int id = 0;
    std::string text;
    std::vector<MenuItem> items;
};

struct Menu {
    Place at;
    int id = 0;
    int language = 0;
    std::vector<MenuItem> items;
};

struct Bitmap {
    Place at;
    int id = 0;
    int language = 0;
    int w = 0, h = 0, depth = 4;
    std::string picture; // picture kind; "mask" for a mask
    std::string param;   // picture parameter (after ':')
    bool cells = false;  // a strip of square cells, one per row
    int mask = 0;        // id of its mask (images)
    int of = 0;          // id of its image (masks)
    std::string role;
};

struct IconImage {
    int w = 0, h = 0, depth = 4;
};

struct Icon {
    Place at;
    int id = 0;
    int language = 0;
    std::string picture;
    std::vector<IconImage> images;
    std::string role;
};

struct Cursor {
    Place at;
    int id = 0;
    int language = 0;
    std::string picture;
    int w = 32, h = 32;
    int hotX = 0, hotY = 0;
    std::string role;
};

struct Avi {
    Place at;
    int id = 0;
    int language = 0;
    int w = 32, h = 32, frames = 0, period = 0;
    std::string role;
};

struct String {
    Place at;
    int id = 0;
    int language = 0;
    std::string text;
};

struct Version {
    Place at;
    std::string description;
    int v[4] = {0, 0, 0, 0};
    int language = 0;
};

struct Module {
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<Bitmap> bitmaps;
    std::vector<Icon> icons;
    std::vector<Cursor> cursors;
    std::vector<Avi> avis;
    std::vector<String> strings;
    std::optional<Version> version;
};

// Reads one source into the module; throws SourceError.
void ReadSource(const std::string& path, const std::string& text, Module& module);
// Checks the whole module (ids, pairs, counts) and lays out the dialogs; throws SourceError.
void Resolve(Module& module);
// The control kind table: class and style of a kind word; false for an unknown word.
bool KindOf(const std::string& word, std::string& cls, uint32_t& style);
// The style of a template kind; false for an unknown word.
bool TemplateStyle(const std::string& kind, uint32_t& style);
// Lays out the controls of one dialog that have no rectangle; throws SourceError when they do not fit.
void Layout(Dialog& dialog);

// The resource script of the module; images are named by file name only.
std::string Script(const Module& module);
// The image files of the module: file name and bytes.
std::map<std::string, std::vector<uint8_t>> Images(const Module& module);
// A BMP file of one bitmap row (also used for the contact sheet).
std::vector<uint8_t> BitmapFile(const Module& module, const Bitmap& b);

} // namespace rsc
