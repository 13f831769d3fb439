// Fuzzes the reader of a multipoint scan's map: any bytes as the map file,
// and the scan planned over what it gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linkprep/scan_map.h"
#include "linkprep/scan_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string markers[] = {"M1", "M2", "M3", "M4"};
    std::vector<scan_chromosome> map;
    std::string message;
    if (!read_scan_map(text, "fuzz.map", markers, map, message))
        return 0;
    std::size_t held = 0;
    for (const scan_chromosome& c : map)
        held += c.markers.size();
    if (held != std::size(markers))
        __builtin_trap();
    // Every position of the plan is scored, on the longest map the reader takes.
    const scan_plan plan = plan_scan(map, 3, 500.0);
    for (const scan_position& p : plan.positions)
        if (p.window < 0 || !std::isfinite(p.cm))
            __builtin_trap();
    return 0;
}
