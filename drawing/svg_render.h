#pragma once
// PNG and PDF of a drawing: its SVG text rendered with librsvg onto cairo,
// so that the three formats show one and the same drawing.

#include <memory>
#include <string>

// Largest side of a PNG that cairo can make, in pixels.
inline constexpr double largest_png_side = 32767;

// Writes the drawing as a PNG file of its own size (one pixel per unit).
// False with the reason in `why`.
bool render_png(const std::string& svg, const std::string& path, std::string& why);

// One PDF file, a page per drawing, each page the size of its drawing (at
// most 200 inches a side: a larger drawing is scaled down to fit).
class pdf_pages {
public:
    pdf_pages();
    ~pdf_pages();
    pdf_pages(const pdf_pages&) = delete;
    pdf_pages& operator=(const pdf_pages&) = delete;

    bool open(const std::string& path, std::string& why);
    bool add(const std::string& svg, std::string& why);
    // Finishes the file; false when any of it could not be written.
    bool close(std::string& why);

private:
    struct state;
    std::unique_ptr<state> state_;
};
