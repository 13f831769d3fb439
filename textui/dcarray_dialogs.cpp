// The operations of dcarray that need a window, the list chooser and the
// element editor. They live in the toolkit layer so that support/ never
// includes the toolkit, whose interface itself reports through support/.

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/dcarray.h"
#include "support/error_reporter.h"
#include "textui/form.h"
#include "textui/window.h"

int16_t dcarray::edit(int32_t i, element_form& form)
{
    if (i < 0 || i >= count() || element(i) == nullptr)
        return 0;
    if (!form.load(*element(i)))
        return 0;
    if (form.run() != 1)
        return 0;
    return form.store(*element(i)) ? 1 : 0;
}

int32_t dcarray::choose(text_window& prompt, const char* noun, list_window& list, const char* empty_text,
                        int32_t current)
{
    if (count() == 0) {
        reporter.report(report_code::missing_item, "%s", empty_text ? empty_text : "No items");
        return -1;
    }
    for (;;) {
        prompt.clear();
        prompt.print("Enter %s or leave blank to choose from list:\n", noun ? noun : "");
        line_input input;
        do {
            input = prompt.read_line(81, nullptr);
            if (input.ending == line_ending::cancelled)
                return -1;
        } while (input.ending != line_ending::accepted);

        char word[82] = "";
        if (input.line.size() > 81)
            input.line.resize(81);
        if (std::sscanf(input.line.c_str(), " %81s ", word) != 1)
            return choose_from_list(list, current);
        int32_t found = find(word);
        if (found >= 0)
            return found;
        reporter.report(report_code::missing_item, "%s not found", word);
    }
}

int32_t dcarray::choose_from_list(list_window& list, int32_t current)
{
    std::vector<std::string> names;
    try {
        names.reserve(static_cast<std::size_t>(count()));
        for (const auto& e : items_) {
            std::optional<std::string_view> n = e ? e->name() : std::nullopt;
            names.emplace_back(n ? *n : std::string_view());
        }
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::no_memory_for_list, "Out of memory");
        return -1;
    }
    // The list counts from 1; an index out of range selects the first.
    int32_t selected = (current >= 0 && current < count()) ? current + 1 : 1;
    return list.pick(names, selected) - 1;
}
