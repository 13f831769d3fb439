/*
 * Lets the user edit one locus as text and writes it back only once the text is known to be valid.
 * load copies the locus into the form fields, run shows them in the window, and store parses them
 * into the locus; the three calls belong in that order and share screen_. parse_chromosome undoes
 * the mapping made by load, where -1 shows as X and 0 as a blank field.
 */
#include "loci/locus_form.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "loci/locus.h"
#include "support/error_reporter.h"
#include "textui/toolkit.h"

namespace {

// Indexes into screen_.fields, so the order must match the list built in the constructor.
enum field_index { name_field, description_field, chromosome_field };

std::string trimmed(const std::string& text)
{
    // For "  7 " both searches give position 2, which leaves "7"; text of blanks only gives an
    // empty string.
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// -1 for the X chromosome; false when the text names no chromosome.
bool parse_chromosome(const std::string& text, int16_t& chromosome)
{
    std::string t = trimmed(text);
    if (t.empty()) {
        chromosome = 0;
        return true;
    }
    if (t == "X" || t == "x") {
        chromosome = -1;
        return true;
    }
    int value = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be the number: "7a" stops from_chars early and fails, as do "-1" and
    // "32768".
    if (error != std::errc() || end != t.data() + t.size() || value < 0 || value > INT16_MAX)
        return false;
    chromosome = static_cast<int16_t>(value);
    return true;
}

} // namespace

locus_form::locus_form(toolkit& kit, text_window& window) : kit_(kit), window_(window)
{
    // Inputs start at column 13. An inner width of 60 leaves 46, to which the 80-wide description
    // is held; a tiny window still gets 1.
    int16_t room = std::max<int16_t>(static_cast<int16_t>(window.inner_width() - 14), 1);
    screen_.labels = {{0, 0, "Name"}, {1, 0, "Description"}, {2, 0, "Chromosome"}};
    screen_.fields = {
        {field_kind::text, 0, 13, std::min<int16_t>(4, room), static_cast<int16_t>(locus::max_locus_name), {}, {}},
        {field_kind::text,
         1,
         13,
         std::min<int16_t>(80, room),
         static_cast<int16_t>(locus::max_description),
         {},
         {}},
        {field_kind::text, 2, 13, std::min<int16_t>(3, room), 3, {}, {}},
    };
}

int16_t locus_form::load(const item& element)
{
    const auto* l = dynamic_cast<const locus*>(&element);
    if (l == nullptr)
        return 0;
    screen_.fields[name_field].text = l->locus_name;
    screen_.fields[description_field].text = l->description;
    screen_.fields[chromosome_field].text = l->chromosome == -1  ? "X"
                                            : l->chromosome == 0 ? ""
                                                                 : std::to_string(l->chromosome);
    return 1;
}

int16_t locus_form::run()
{
    window_.set_title("Locus");
    return kit_.forms().run(window_, screen_) == form_ending::completed ? 1 : 0;
}

int16_t locus_form::store(item& element)
{
    auto* l = dynamic_cast<locus*>(&element);
    if (l == nullptr)
        return 0;
    const std::string& chromosome_text = screen_.fields[chromosome_field].text;
    int16_t chromosome = 0;
    // Parsed before the first assignment to the locus, so a refusal changes none of its fields.
    if (!parse_chromosome(chromosome_text, chromosome)) {
        reporter.report(report_code::bad_input, "Chromosome %s is neither a number nor X\n",
                        chromosome_text.c_str());
        return 0;
    }
    l->locus_name = trimmed(screen_.fields[name_field].text).substr(0, locus::max_locus_name);
    l->description = screen_.fields[description_field].text.substr(0, locus::max_description);
    l->chromosome = chromosome;
    return 1;
}
