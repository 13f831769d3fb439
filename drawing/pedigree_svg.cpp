/*
 * Turns a finished layout of one family into the text of an SVG drawing. All the geometry comes in
 * with the layout; here it is only written out as elements, and the data attributes repeat the
 * relations and centres in a form a program can read. One object gathers the output in a single
 * string: page and title first, then marriages, sibships and persons. Numbers pass through one
 * formatter, and text taken from the family through one escaper, before they reach that string.
 */
#include "drawing/pedigree_svg.h"

#include <charconv>

namespace {

// One decimal, whatever the locale.
std::string num(double v)
{
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
    // A value too long for the buffer is written as 0, so the attribute still holds a number.
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are not one.
std::size_t utf8_length(const std::string& text, std::size_t at)
{
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail the
    // range tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(at);
    const std::size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
    // A sequence cut short by the end of the text counts as none. This test has to precede the
    // loop, which reads up to at + length - 1.
    if (length == 0 || at + length > text.size())
        return 0;
    // Each following byte must have the form 10xxxxxx.
    for (std::size_t k = at + 1; k < at + length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Text for XML: markup characters escaped, control characters shown as
// '?', and a byte that does not begin UTF-8 read as Latin-1 (records from
// older systems), so that the drawing is always well-formed.
std::string escaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // The apostrophe can stay as it is because the attributes written here are all in double
        // quotes.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (byte < 0x20 || byte == 0x7F)
            out += '?';
        else if (byte < 0x80)
            out += c;
        else if (const std::size_t n = utf8_length(text, i); n > 0) {
            out.append(text, i, n);
            // The loop adds the last step itself; without this skip the following bytes would be
            // read again, as Latin-1.
            i += n - 1;
        } else {
            // The two-byte UTF-8 form of a Latin-1 character: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// Keeps references to the family and the layout, so both must outlive the object.
class svg_text {
public:
    svg_text(const drawn_family& f, const family_layout& l) : family_(f), layout_(l), half_(l.measures.symbol / 2)
    {
    }

    std::string text()
    {
        const layout_measures& m = layout_.measures;
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(layout_.width) + "\" height=\"" +
                num(layout_.height) + "\" viewBox=\"0 0 " + num(layout_.width) + " " + num(layout_.height) +
                "\" font-family=\"DejaVu Sans, sans-serif\" data-family=\"" + escaped(family_.word) + "\">\n";
        out_ += "<rect class=\"page\" x=\"0\" y=\"0\" width=\"" + num(layout_.width) + "\" height=\"" +
                num(layout_.height) + "\" fill=\"white\"/>\n";
        out_ += "<text class=\"family\" x=\"" + num(m.margin) + "\" y=\"" + num(m.margin + m.font) +
                "\" font-size=\"" + num(m.font * 1.4) + "\" font-weight=\"bold\">" + escaped(family_.word) +
                "</text>\n";
        // SVG paints in document order, so lines come before persons: where a line runs under a
        // symbol, the symbol's fill covers it.
        for (const placed_marriage& marriage : layout_.marriages)
            add_marriage(marriage);
        for (const placed_sibship& s : layout_.sibships)
            add_sibship(s);
        for (std::size_t i = 0; i < family_.persons.size(); ++i)
            add_person(i);
        out_ += "</svg>\n";
        // A member is not moved from implicitly, hence the explicit move. It gives the text away,
        // so call this once per object.
        return std::move(out_);
    }

private:
    // Serves both as a person's id and in the space-separated lists of spouses, parents and
    // children, so that those entries match the ids. The index must be a real one, not -1.
    std::string name(int person) const
    {
        return escaped(family_.word + ":" + family_.persons[static_cast<std::size_t>(person)].label);
    }

    // Takes the points as x, y pairs and moves the whole line down by dy, or up when dy is
    // negative. A last value without a partner is ignored.
    std::string polyline(const std::vector<double>& points, double dy) const
    {
        std::string p;
        for (std::size_t k = 0; k + 1 < points.size(); k += 2)
            p += (k == 0 ? "" : " ") + num(points[k]) + "," + num(points[k + 1] + dy);
        return "<polyline points=\"" + p + "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"/>";
    }

    void add_marriage(const placed_marriage& m)
    {
        out_ += "<g class=\"marriage\" data-spouses=\"" + name(m.father) + " " + name(m.mother) +
                "\" data-consanguineous=\"" + (m.consanguineous ? "yes" : "no") + "\" data-hang-x=\"" +
                num(m.hang_x) + "\" data-hang-y=\"" + num(m.hang_y) + "\">";
        // The double line lies evenly about the true one: for a line at y = 100 the strokes run at
        // 97.5 and 102.5.
        if (m.consanguineous)
            out_ += polyline(m.points, -2.5) + polyline(m.points, 2.5);
        else
            out_ += polyline(m.points, 0);
        out_ += "</g>\n";
    }

    void add_sibship(const placed_sibship& s)
    {
        const placed_marriage& m = layout_.marriages[s.marriage];
        std::string kids;
        // One path holds the whole sibship: down from the marriage to the bar, then along the bar,
        // then a drop for each child. Every M lifts the pen, so the pieces are not joined.
        std::string d = "M" + num(m.hang_x) + "," + num(m.hang_y) + " V" + num(s.bar_y) + " M" + num(s.bar_from) +
                        "," + num(s.bar_y) + " H" + num(s.bar_to);
        for (int c : s.children) {
            kids += (kids.empty() ? "" : " ") + name(c);
            // The drop ends at the symbol's top edge: with a symbol of 28, a child centred at y =
            // 150 is reached at 136.
            d += " M" + num(layout_.x[static_cast<std::size_t>(c)]) + "," + num(s.bar_y) + " V" +
                 num(layout_.y[static_cast<std::size_t>(c)] - half_);
        }
        out_ += "<g class=\"sibship\" data-parents=\"" + name(m.father) + " " + name(m.mother) +
                "\" data-children=\"" + kids + "\"><path d=\"" + d +
                "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"/></g>\n";
    }

    std::string symbol(const drawn_person& p, double x, double y) const
    {
        // Ends with the closing of the element, so each shape below must append it last. Unknown
        // affection is filled white like unaffected; add_person sets it apart with a question
        // mark.
        const std::string paint =
            std::string(" fill=\"") + (p.affection == affection_status::affected ? "black" : "white") +
            "\" stroke=\"black\" stroke-width=\"1.5\"" + (p.added ? " stroke-dasharray=\"4 3\"" : "") + "/>";
        if (p.sex == 'M')
            return "<rect x=\"" + num(x - half_) + "\" y=\"" + num(y - half_) + "\" width=\"" + num(2 * half_) +
                   "\" height=\"" + num(2 * half_) + "\"" + paint;
        if (p.sex == 'F')
            return "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(half_) + "\"" + paint;
        // Any sex other than 'M' or 'F' gets a diamond.
        return "<polygon points=\"" + num(x) + "," + num(y - half_) + " " + num(x + half_) + "," + num(y) + " " +
               num(x) + "," + num(y + half_) + " " + num(x - half_) + "," + num(y) + "\"" + paint;
    }

    // The text is escaped but extra is inserted as it stands, so it must be ready markup that
    // begins with a space.
    std::string text_line(double x, double y, const std::string& text, const char* extra = "") const
    {
        return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(layout_.measures.font) +
               "\" text-anchor=\"middle\"" + extra + ">" + escaped(text) + "</text>";
    }

    // An arrow from the lower left to the corner of the symbol.
    std::string proband_arrow(double x, double y) const
    {
        // The tip stays 2 units left of the symbol's edge. With a symbol of 28 centred at (100,
        // 100), the tip is at (84, 107.7) and the tail at (70, 117.7), lower on the page because y
        // grows downwards.
        const double tx = x - half_ - 2, ty = y + half_ * 0.55;
        const double fx = tx - 14, fy = ty + 10;
        return "<g class=\"proband-arrow\"><line x1=\"" + num(fx) + "\" y1=\"" + num(fy) + "\" x2=\"" + num(tx) +
               "\" y2=\"" + num(ty) + "\" stroke=\"black\" stroke-width=\"1.5\"/><polygon points=\"" + num(tx) +
               "," + num(ty) + " " + num(tx - 7.5) + "," + num(ty + 0.8) + " " + num(tx - 3.2) + "," +
               num(ty + 6.8) + "\" fill=\"black\"/></g>";
    }

    void add_person(std::size_t i)
    {
        const drawn_person& p = family_.persons[i];
        const double x = layout_.x[i], y = layout_.y[i];
        const char* sex = p.sex == 'M' ? "m" : p.sex == 'F' ? "f" : "u";
        const char* affection = p.affection == affection_status::affected     ? "affected"
                                : p.affection == affection_status::unaffected ? "unaffected"
                                                                              : "unknown";
        // The tag is left open here so that the optional attributes can follow; the ">" before the
        // symbol closes it.
        out_ += "<g class=\"person\" id=\"" + name(static_cast<int>(i)) + "\" data-sex=\"" + sex +
                "\" data-affection=\"" + affection + "\" data-x=\"" + num(x) + "\" data-y=\"" + num(y) + "\"";
        if (p.added)
            out_ += " data-added=\"yes\"";
        if (p.proband)
            out_ += " data-proband=\"yes\"";
        if (p.loop_breaker)
            out_ += " data-loop-breaker=\"yes\"";
        out_ += ">" + symbol(p, x, y);
        const layout_measures& m = layout_.measures;
        // In SVG y is the text's baseline, so it is set a little below the centre for the mark to
        // look centred.
        if (p.affection == affection_status::unknown)
            out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y + m.symbol * 0.22) + "\" font-size=\"" +
                    num(m.symbol * 0.6) + "\" text-anchor=\"middle\">?</text>";
        // The baseline of the latest line, moved on only when another is written. With the default
        // measures the label is at y + 27, and the first note at y + 40, or y + 53 when "added"
        // comes between.
        double line_y = y + half_ + m.line;
        out_ += text_line(x, line_y, p.label);
        if (p.added)
            out_ += text_line(x, line_y += m.line, "added", " font-style=\"italic\"");
        for (const std::string& note : p.notes)
            out_ += text_line(x, line_y += m.line, note);
        if (p.proband)
            out_ += proband_arrow(x, y);
        out_ += "</g>\n";
    }

    const drawn_family& family_;
    const family_layout& layout_;
    double half_;
    std::string out_;
};

} // namespace

// The layout must be a successful one made from this same family: positions are looked up by the
// person's index with no bounds check.
std::string pedigree_svg(const drawn_family& family, const family_layout& layout)
{
    return svg_text(family, layout).text();
}
