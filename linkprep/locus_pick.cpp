#include "linkprep/locus_pick.h"

#include <memory>

#include "loci/locus_table.h"
#include "support/dcarray.h"
#include "support/error_reporter.h"
#include "support/reporter_scope.h"
#include "textui/toolkit.h"

namespace {

constexpr uint8_t plain = 0x07;
constexpr uint8_t bright = 0x0f;

// While the pick runs, messages are shown in its message window; the pick
// asks again after a name that is not found.
text_window* message_window = nullptr;

void show_in_message_window(const char* format, va_list args)
{
    message_window->clear();
    message_window->vprint(format, args);
}

std::string title_of(const std::vector<std::string>& picked)
{
    if (picked.empty())
        return "Loci - none chosen yet";
    std::string title = "Loci chosen:";
    for (const std::string& name : picked)
        title += " " + name;
    return title;
}

} // namespace

std::vector<std::string> pick_loci(toolkit& kit, const locus_table& table)
{
    const window_frame screen = kit.screen();
    const int16_t prompt_top = static_cast<int16_t>(screen.bottom - 6);
    // The list sits beside the table, so the table stays readable while
    // the user picks from the list.
    const int16_t list_left = static_cast<int16_t>(screen.right - 25);
    window_frame table_frame{screen.left, screen.top, static_cast<int16_t>(list_left - 1),
                             static_cast<int16_t>(prompt_top - 1)};
    window_frame prompt_frame{screen.left, prompt_top, screen.right, static_cast<int16_t>(screen.bottom - 3)};
    window_frame message_frame{screen.left, static_cast<int16_t>(screen.bottom - 2), screen.right, screen.bottom};
    window_frame list_frame{list_left, screen.top, screen.right, static_cast<int16_t>(prompt_top - 1)};

    std::unique_ptr<text_window> listing = kit.open_window(table_frame, plain, title_of({}));
    std::unique_ptr<text_window> prompt = kit.open_window(prompt_frame, bright, "Analysis order");
    std::unique_ptr<text_window> message = kit.open_window(message_frame, plain, "Messages");
    table.list_loci(*listing);

    // The chooser works on an array of its own, which loses each locus
    // once it is taken, so no locus can be named twice.
    dcarray remaining(table.slots);
    for (int16_t i = 0; i < table.in_use(); ++i) {
        auto copy = std::make_unique<locus>();
        *copy = table.loci[static_cast<std::size_t>(i)];
        if (!copy->locus_name.empty())
            remaining.add(std::move(copy));
    }

    message_window = message.get();
    reporter_scope in_window({.exit = false, .print = true, .callback = show_in_message_window});
    std::vector<std::string> picked;
    while (remaining.count() > 0) {
        std::string noun = "locus " + std::to_string(picked.size() + 1);
        if (picked.empty())
            noun += " (the one LINKMAP moves)";
        std::unique_ptr<list_window> list = kit.open_list_window(list_frame, bright, "Choose a locus");
        int32_t chosen = remaining.choose(*prompt, noun.c_str(), *list, nullptr, 0);
        if (chosen < 0)
            break;
        picked.emplace_back(remaining.element(chosen)->name().value_or(""));
        remaining.remove(chosen);
        listing->set_title(title_of(picked));
        message->clear();
    }
    in_window.restore();
    message_window = nullptr;
    // What the pick reported was answered there; none of it fails the run.
    reporter.clear_errors();
    reporter.clear_last_code();
    return picked;
}
