#pragma once
// A growable array that owns its named elements.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "support/item.h"

class file_handle;
class text_window;
class list_window;
class element_form;

class dcarray {
public:
    explicit dcarray(int32_t size);
    virtual ~dcarray();
    dcarray(const dcarray&) = delete;
    dcarray& operator=(const dcarray&) = delete;

    // A new, empty element of the array's kind, or none.
    virtual std::unique_ptr<item> create_element() { return nullptr; }
    // Index of the first element with that name, or -1.
    virtual int32_t find(std::string_view name);

    // Destroys every element; the slots stay allocated.
    void clear();
    // Hands every element, in order, to the end of `into` and leaves the
    // array empty; the slots stay allocated.
    void release_all(std::vector<std::unique_ptr<item>>& into);
    // Takes the element and returns 1; returns 0 when the slots cannot be
    // enlarged, and the element is then destroyed, never leaked.
    int16_t add(std::unique_ptr<item> element);
    int16_t remove(int32_t i);
    // Removes, in one pass, every element i for which marked[i] is set,
    // keeping the others in their order; the number removed.
    int32_t remove_marked(const std::vector<bool>& marked);
    int16_t move_to_front(int32_t i);
    int16_t move_to_back(int32_t i);
    // Appends the elements read from the handle; the count afterwards, or 0.
    int32_t load(file_handle& file);
    // Writes every element; 1 when all were written.
    int16_t save(file_handle& file);

    // edit and choose need a window: they are defined in the toolkit layer
    // (textui/dcarray_dialogs.cpp, target textui_dialogs).

    // Hands element i to the form, which shows its values, lets the user
    // change them and stores them back when completed. The form's result:
    // 1 completed, 0 abandoned (also for an index out of range).
    int16_t edit(int32_t i, element_form& form);
    // Lets the user pick an element by typing its name in `prompt` or, on a
    // blank line, from the list in `list` with element `current` selected
    // first. The chosen index, or -1 (empty array, cancelled).
    int32_t choose(text_window& prompt, const char* noun, list_window& list, const char* empty_text,
                   int32_t current);

    int32_t count() const { return static_cast<int32_t>(items_.size()); }
    int32_t capacity() const { return capacity_; }
    int32_t grow_by() const { return grow_by_; }
    bool case_sensitive() const { return case_sensitive_ != 0; }
    void set_case_sensitive(bool on) { case_sensitive_ = on ? 1 : 0; }
    item* element(int32_t i) const { return items_[static_cast<std::size_t>(i)].get(); }

    // Name comparison as `find` makes it.
    bool names_match(std::string_view a, std::string_view b) const;

private:
    bool enlarge();
    void reserve_room(std::size_t wanted);
    int32_t choose_from_list(list_window& list, int32_t current);

    int32_t capacity_ = 0;
    int32_t grow_by_ = 0;
    uint8_t case_sensitive_ = 0;
    std::vector<std::unique_ptr<item>> items_;
};
