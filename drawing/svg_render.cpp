/*
 * Parses SVG text with librsvg, takes its pixel size and draws it through cairo, either onto an
 * image that is written as a PNG or onto successive pages of one PDF surface. Both ways share the
 * same parsing, size check and drawing step, and hand the reason for a failure back in `why`. For
 * a PDF the order is open, then add for each drawing, then close; the surface lives in the class
 * between those calls.
 */
#include "drawing/svg_render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>

namespace {

// SVG user units are 1/96 inch; PDF's are points.
constexpr double points_per_unit = 72.0 / 96.0;
// The largest page side that PDF readers show (200 inches); a larger
// drawing is scaled down to it.
constexpr double largest_pdf_side = 14400;

// The handle is a GObject, so it is released by dropping a reference rather than by delete.
struct handle_deleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using svg_handle = std::unique_ptr<RsvgHandle, handle_deleter>;

// An empty handle means failure. The GError belongs to this function, so its message is copied
// into `why` before it is freed.
svg_handle parsed(const std::string& svg, std::string& why)
{
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (h == nullptr) {
        why = error != nullptr ? error->message : "the drawing could not be read back";
        if (error != nullptr)
            g_error_free(error);
    }
    return svg_handle(h);
}

// The SVG parsed, with its size; none, with the reason in `why`, when it
// does not parse or has no size.
svg_handle sized(const std::string& svg, double& width, double& height, std::string& why)
{
    svg_handle h = parsed(svg, why);
    // The size is asked for only when parsing succeeded, so that a parse error keeps its own
    // message. A side below one pixel counts as no size, which also keeps the divisions by width
    // and height in add away from zero.
    if (h &&
        (rsvg_handle_get_intrinsic_size_in_pixels(h.get(), &width, &height) == FALSE || width < 1 || height < 1)) {
        why = "the drawing has no size";
        h.reset();
    }
    return h;
}

// The viewport is in the drawing's own units; any scaling must already be set on `cr`.
bool render(RsvgHandle* h, cairo_t* cr, double width, double height, std::string& why)
{
    GError* error = nullptr;
    const RsvgRectangle viewport{0, 0, width, height};
    if (rsvg_handle_render_document(h, cr, &viewport, &error) == FALSE) {
        why = error != nullptr ? error->message : "the drawing could not be rendered";
        if (error != nullptr)
            g_error_free(error);
        return false;
    }
    return true;
}

} // namespace

bool render_png(const std::string& svg, const std::string& path, std::string& why)
{
    double width = 0, height = 0;
    const svg_handle h = sized(svg, width, height, why);
    if (!h)
        return false;
    if (width > largest_png_side || height > largest_png_side) {
        why = "it is too large for a PNG (" + std::to_string(static_cast<long>(width)) + " by " +
              std::to_string(static_cast<long>(height)) + " pixels; at most 32767); draw it as .svg or .pdf";
        return false;
    }
    // Sides are rounded to the nearest pixel: 640.6 gives 641. On failure cairo returns a surface
    // in an error state, not null, so the status check after drawing also covers a failed
    // creation.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width + 0.5),
                                                          static_cast<int>(height + 0.5));
    cairo_t* cr = cairo_create(surface);
    // RGB24 has no transparency, so the background is painted white first; otherwise unpainted
    // parts would come out black.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    bool ok = render(h.get(), cr, width, height, why);
    cairo_destroy(cr);
    if (ok && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(surface));
        ok = false;
    }
    if (ok) {
        const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
        if (written != CAIRO_STATUS_SUCCESS) {
            why = cairo_status_to_string(written);
            ok = false;
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

struct pdf_pages::state {
    cairo_surface_t* surface = nullptr;
};

pdf_pages::pdf_pages() : state_(std::make_unique<state>())
{
}

// A destructor has nowhere to report a failure, so call close first to learn whether the file was
// written. After that, this second close does nothing.
pdf_pages::~pdf_pages()
{
    std::string ignored;
    close(ignored);
}

bool pdf_pages::open(const std::string& path, std::string& why)
{
    // This page size is only a start: add sets the real one before it draws each page.
    state_->surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    if (cairo_surface_status(state_->surface) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(state_->surface));
        cairo_surface_destroy(state_->surface);
        // With the surface back to null, a later close or the destructor has nothing to finish.
        state_->surface = nullptr;
        return false;
    }
    return true;
}

bool pdf_pages::add(const std::string& svg, std::string& why)
{
    double width = 0, height = 0;
    const svg_handle h = sized(svg, width, height, why);
    if (!h)
        return false;
    // An 800 by 400 drawing takes the factor 0.75 and a page of 600 by 300 points. At 38400 units
    // wide, 14400 / 38400 = 0.375 is smaller and wins, so the page is exactly 14400 points wide.
    const double scale = std::min({points_per_unit, largest_pdf_side / width, largest_pdf_side / height});
    // cairo takes a new page size only before anything is drawn on the page, so this comes ahead
    // of cairo_create and the drawing.
    cairo_pdf_surface_set_size(state_->surface, width * scale, height * scale);
    cairo_t* cr = cairo_create(state_->surface);
    cairo_scale(cr, scale, scale);
    const bool ok = render(h.get(), cr, width, height, why);
    cairo_show_page(cr);
    cairo_destroy(cr);
    return ok;
}

bool pdf_pages::close(std::string& why)
{
    if (state_->surface == nullptr)
        return true;
    // Finishing writes out what is still pending, so the status is read after it, and before the
    // surface is destroyed.
    cairo_surface_finish(state_->surface);
    const cairo_status_t status = cairo_surface_status(state_->surface);
    cairo_surface_destroy(state_->surface);
    state_->surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        return false;
    }
    return true;
}
