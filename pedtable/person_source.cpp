#include "pedtable/person_source.h"

#include <new>

#include "pedigree/ped_person.h"
#include "pedtable/conversion_switches.h"

namespace {

std::string_view text_of(const owned_text& t)
{
    return t ? std::string_view(*t) : std::string_view();
}

// Either person class: both read their line with `input` and keep what the
// converter needs in the fields of ped_person.
template <typename Person>
class person_reader final : public person_source {
public:
    bool read(file_handle& input) override { return person_.input(input) != 0; }
    std::string_view id() const override { return text_of(person_.id); }
    std::string_view father_id() const override { return text_of(person_.father_id); }
    std::string_view mother_id() const override { return text_of(person_.mother_id); }
    char sex() const override { return person_.sex; }
    int32_t phenotype_count() const override { return person_.phenotype_count; }
    std::string_view phenotype(int32_t index) const override
    {
        return text_of(person_.phenotypes[static_cast<std::size_t>(index)].text);
    }

private:
    Person person_;
};

} // namespace

std::unique_ptr<person_source> make_person_source(int16_t layout)
{
    if (layout == layout_ppd)
        return std::unique_ptr<person_source>(new (std::nothrow) person_reader<ppd_person>());
    return std::unique_ptr<person_source>(new (std::nothrow) person_reader<ped_person>());
}
